/*
 * Turns the process arguments into a ZvParseResult. setUpParser() registers the help option, one
 * help-only positional entry per command, and every option. parseCommandLine() parses the
 * arguments, then chooses between an error, printing help, or running. Only for a run does
 * fillCommandLine() copy each option's value into a ZvCommandLine, with the single positional
 * argument as the command name. Command names are not checked here.
 */
#include "zvcommandlineparser.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>

namespace {

// The context under which tr() looks up translations of the help texts.
const char kTranslationContext[] = "main";

struct CommandHelp
{
    const char *name;
    const char *text;
};

// Help entries of the positional argument; they document the commands and do
// not restrict the accepted names.
const CommandHelp kCommandHelp[] = {
    {"discover-supplies", "Mandatory: --nic \nOptional: -i --format, --translate"},
    {"discover-controllers", "Mandatory: --nic \nOptional: -i --format, --translate"},
    {"discover-lights", "Mandatory: --nic, -i \nOptional: --format"},
    {"get", "Mandatory: --nic, -i, -s, -p \nOptional: --format"},
    {"get-opcode", "Mandatory: --nic, -i, -s, -o \nOptional: --format, --translate"},
    {"set", "Mandatory: --nic, -i, -s, -p, -v \nOptional: --format"},
    {"set-opcode", "Mandatory: --nic, -i, -s, -o, -v \n"
                   "Optional: --format\n"
                   "Note: Property Value can be in any of four formats. \n"
                   "1. Decimal Byte Array (ex:\"[10, 11]\")\n"
                   "2. Hexadecimal Byte Array (ex:\"[0x0A, 0x0B]\")\n"
                   "3. Single Byte Decimal (ex: 10), \n"
                   "4. Single Byte Hexadecimal (ex: 0x0A)"},
    {"send-lightdata", "Mandatory: --nic, -i, --frame \nOptional: "},
    {"scan", "Mandatory: --nic, (-i and -s) or --all \nOptional: --format\n"
             "Optional: --category ['address', 'settings', 'information', 'statistics']"},
    {"firmware-update", "Mandatory: --nic, -i, -s, -f"},
    {"read-controller", "Mandatory: --nic -i -s \nOptional: --format, --translate"},
    {"ping-controller", "Mandatory: --nic -i -s \nOptional: --format, --translate"},
    {"load-map", "Mandatory: --nic -f"},
};

// With no QObject involved, the texts are translated through QCoreApplication under
// kTranslationContext.
QString tr(const char *text)
{
    return QCoreApplication::translate(kTranslationContext, text);
}

// The options in help order.
struct Options
{
    // A flag without a value; only isSet() is asked of it.
    QCommandLineOption restPublish{QStringLiteral("enableRestPublish")};
    QCommandLineOption nic{{QStringLiteral("nic"), QStringLiteral("nicIpAddress")},
                           tr("IP Address of network interface"), tr("nicIpAddress")};
    QCommandLineOption ipAddress{{QStringLiteral("i"), QStringLiteral("ipAddress")},
                                 tr("IP Address of device"), tr("ipAddress")};
    QCommandLineOption serialNumber{{QStringLiteral("s"), QStringLiteral("serialNumber")},
                                    tr("Serial Number of device in hex"), tr("serialNumber")};
    QCommandLineOption propertyName{{QStringLiteral("p"), QStringLiteral("propertyName")},
                                    tr("Property name"), tr("propertyName")};
    QCommandLineOption opcode{{QStringLiteral("o"), QStringLiteral("opcode")},
                              tr("Token Address or Parameter ID or Opcode"), tr("opcode")};
    QCommandLineOption value{{QStringLiteral("v"), QStringLiteral("value")}, tr("Property value"), tr("value")};
    QCommandLineOption fileName{{QStringLiteral("f"), QStringLiteral("fileName")}, tr("File Name"), tr("fileName")};
    QCommandLineOption frame{QStringLiteral("frame"), tr("DMX Frame 512 Bytes [<ch1>,<ch2>,<ch3>, ..<ch512>]"),
                             tr("frame")};
    // The third argument is the value name shown in help, not a default. Without --format the
    // value read is empty, and the same holds for --translate.
    QCommandLineOption format{QStringLiteral("format"), tr("Output Format {json/csv}"), tr("json")};
    QCommandLineOption translate{QStringLiteral("translate"), tr("Translate Property Values {on/off}"), tr("on")};
    QCommandLineOption all{{QStringLiteral("a"), QStringLiteral("all")}};
    QCommandLineOption category{QStringLiteral("category"), tr("Category qualifier"), tr("category")};
    QCommandLineOption secret{QStringLiteral("secret"), tr("Secret to enable advanced operations"), tr("secret")};
    QCommandLineOption priority{QStringLiteral("priority"), tr("Priority qualifier"), tr("priority")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.addOptions({restPublish, nic, ipAddress, serialNumber, propertyName, opcode, value, fileName,
                           frame, format, translate, all, category, secret, priority});
    }
};

void setUpParser(QCommandLineParser &parser, const Options &options)
{
    // An empty description leaves no description paragraph in the help text.
    parser.setApplicationDescription(QString());
    parser.addHelpOption();
    for (const CommandHelp &entry : kCommandHelp)
        parser.addPositionalArgument(QString::fromLatin1(entry.name), QString::fromLatin1(entry.text), QString());
    options.addTo(parser);
}

// Every option is read with value(), which gives an empty string when the option is absent, so
// commands test for emptiness rather than presence. Only --enableRestPublish is read with isSet().
ZvCommandLine fillCommandLine(const QCommandLineParser &parser, const Options &options)
{
    ZvCommandLine line;
    ZvCommandOptions &o = line.options;
    // parseCommandLine calls this only after checking that there is exactly one positional
    // argument, so the list is not empty here.
    o.command = parser.positionalArguments().constFirst();
    line.restPublish = parser.isSet(options.restPublish);
    line.nic = parser.value(options.nic);
    o.ipAddress = parser.value(options.ipAddress);
    o.serialNumber = parser.value(options.serialNumber);
    o.propertyName = parser.value(options.propertyName);
    o.opcode = parser.value(options.opcode);
    o.value = parser.value(options.value);
    // Example: "--category address,,settings" gives ["address", "", "settings"]. Without
    // --category, the empty value splits into one empty string, not an empty list.
    o.categories = parser.value(options.category).split(QLatin1Char(','), Qt::KeepEmptyParts);
    o.fileName = parser.value(options.fileName);
    o.frame = parser.value(options.frame);
    o.translate = parser.value(options.translate);
    o.format = parser.value(options.format);
    o.secret = parser.value(options.secret);
    o.priority = parser.value(options.priority);
    return line;
}

} // namespace

// QCommandLineParser::parse takes the first argument as the program name, so the list must start
// with it.
ZvParseResult parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    const Options options;
    setUpParser(parser, options);

    ZvParseResult result;
    // Fails on unknown options or missing option values. The parser's message is returned with the
    // wrong-command-line code, and the outcome is left at its default.
    if (!parser.parse(arguments)) {
        result.exitCode = ZvExitCode::kWrongCommandLine;
        result.error = parser.errorText();
        return result;
    }
    // Checked before the positional count, so --help prints help and exits with success whether or
    // not a command is given.
    if (parser.isSet(QStringLiteral("help"))) {
        result.outcome = ZvParseResult::Outcome::PrintHelp;
        result.exitCode = ZvExitCode::kSuccess;
        result.output = parser.helpText();
        return result;
    }
    // No command, or more than one, prints help but exits with the wrong-command-line code.
    // Example: "get scan" gives two positional arguments.
    if (parser.positionalArguments().size() != 1) {
        result.outcome = ZvParseResult::Outcome::PrintHelp;
        result.exitCode = ZvExitCode::kWrongCommandLine;
        result.output = parser.helpText();
        return result;
    }
    result.outcome = ZvParseResult::Outcome::Run;
    result.exitCode = ZvExitCode::kSuccess;
    result.commandLine = fillCommandLine(parser, options);
    return result;
}
