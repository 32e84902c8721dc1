#pragma once

#include <QString>

// The access code that set-opcode asks for. It is a setting, not a constant
// of the program: the environment variable VYREXCLI_ACCESS_CODE, else the
// first line of the file "access-code" in the user's configuration folder for
// VyrexCli (used only when no one but its owner can read it), else the
// built-in default. The code is never logged or printed.
//
// The code a user gives comes from --secret or, so that it stays out of the
// process list, from the environment variable VYREXCLI_SECRET.
namespace ZvAccessCode {

inline constexpr char kCodeVariable[] = "VYREXCLI_ACCESS_CODE";
inline constexpr char kSecretVariable[] = "VYREXCLI_SECRET";
inline constexpr char kCodeFileName[] = "access-code";

// The configured code.
QString configuredCode();
// Path of the configuration file (it need not exist).
QString codeFilePath();
// The secret given for this run: --secret when set, else the environment.
QString givenSecret(const QString &secretOption);
// Compares in time that depends only on the lengths of fixed-size digests,
// not on where the texts differ.
bool matches(const QString &given, const QString &expected);

} // namespace ZvAccessCode
