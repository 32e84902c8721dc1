#pragma once

#include <QString>
#include <QStringList>

// The options of one console command, as parsed from the command line. Every
// command gets its own copy; an option that was not given is an empty text.
struct ZvCommandOptions
{
    QString command;        // the command name (the positional argument)
    QString ipAddress;      // -i: address of the target device; empty means broadcast
    QString serialNumber;   // -s: serial number in hex, some commands take a comma list
    QString propertyName;   // -p: display name of a device property
    QString value;          // -v: value to write
    QStringList categories; // --category split at ",", empty parts kept
    QString opcode;         // -o: token address, parameter id or EEPROM location
    QString fileName;       // -f
    QString frame;          // --frame: a DMX frame as text
    QString translate;      // --translate as typed ("on"/"off")
    QString format;         // --format: exactly "csv" selects CSV, anything else JSON
    QString secret;         // --secret: access code of advanced operations
    QString priority;       // --priority: non-empty switches the PortOut preamble on
};

// What the command-line parser hands to the dispatcher.
struct ZvCommandLine
{
    bool restPublish = false; // --enableRestPublish
    QString nic;              // --nic: local IPv4 address of the interface to use
    ZvCommandOptions options;
};
