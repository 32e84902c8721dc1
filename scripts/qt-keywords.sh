#!/bin/sh
# Rewrites Qt's bare keywords in C++ sources as their macro forms, so the code
# builds with QT_NO_KEYWORDS (set by solvane_target_defaults):
#   signals: -> Q_SIGNALS:    public slots: -> public Q_SLOTS:
#   emit x() -> Q_EMIT x()    foreach -> Q_FOREACH    forever -> Q_FOREVER
# Comments and string literals are left alone (a line is rewritten only
# before its first '/' or '"'). Usage: scripts/qt-keywords.sh <files or folders>...
set -eu
[ "$#" -gt 0 ] || { echo "usage: $0 <files or folders>..." >&2; exit 2; }
find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) -print | while IFS= read -r file; do
    perl -pi -e '
        s/^(\s*(?:(?:public|protected|private)\s+)?)(signals|slots)(\s*:)/$1Q_\U$2\E$3/;
        1 while s{^([^/"]*?)\bemit\b(?=\s*[\w:(])}{$1Q_EMIT};
        1 while s{^([^/"]*?)\bforeach(?=\s*\()}{$1Q_FOREACH};
        1 while s{^([^/"]*?)\bforever\b}{$1Q_FOREVER};
    ' "$file"
done
