#pragma once

#include <QByteArray>
#include <QString>

// The access code that set-opcode asks for. It is a setting, not a constant
// of the program: the environment variable VYREXCLI_ACCESS_CODE, else the
// first line of the file "access-code" in the user's configuration folder for
// VyrexCli (used only when no one but its owner can read it), else the
// built-in default. Codes are kept and compared as SHA-256 digests: a
// configured code is hashed when it is read, and the program holds only the
// digest of the default code, never its text. The code is never logged or
// printed.
//
// The code a user gives comes from --secret or, so that it stays out of the
// process list, from the environment variable VYREXCLI_SECRET.
namespace ZvAccessCode {

inline constexpr char kCodeVariable[] = "VYREXCLI_ACCESS_CODE";
inline constexpr char kSecretVariable[] = "VYREXCLI_SECRET";
inline constexpr char kCodeFileName[] = "access-code";

// SHA-256 digest of a code's UTF-8 text.
QByteArray digest(const QString &code);
// Digest of the configured code.
QByteArray configuredDigest();
// Path of the configuration file (it need not exist).
QString codeFilePath();
// The secret given for this run: --secret when set, else the environment.
QString givenSecret(const QString &secretOption);
// Whether the given code has the expected digest. Compares the digests in
// time that does not depend on where they differ; an empty given code or a
// digest of the wrong size never matches.
bool matches(const QString &given, const QByteArray &expectedDigest);

} // namespace ZvAccessCode
