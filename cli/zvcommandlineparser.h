#pragma once

#include "zvcommandoptions.h"

#include <QString>
#include <QStringList>

// The outcome of reading VyrexCli's command line: either a command line to
// run, or a text to print and the exit code to end with (help, a wrong
// command line).
struct ZvParseResult
{
    enum class Outcome { Run, PrintHelp, Refused };

    Outcome outcome = Outcome::Refused;
    int exitCode = 0;
    QString output;   // help text for standard output
    QString error;    // parser error for standard error
    ZvCommandLine commandLine;
};

namespace ZvExitCode {
constexpr int kSuccess = 0;
constexpr int kWrongCommandLine = 1;   // also: --nic matches no interface
constexpr int kCommandFailed = 2;      // unknown command, refused options, failed run
}

// Reads the arguments (the program name first) with the framework's parser:
// exactly one positional command name, the options of the table below.
// Nothing is printed and the process is not ended here; the entry point does
// that from the result.
ZvParseResult parseCommandLine(const QStringList &arguments);
