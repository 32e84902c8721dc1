#pragma once

#include <QString>

// The parts of one printed result record that the publishing client needs:
// its kind and the two fields its relations are made of, plus the record's
// JSON object text, which is posted exactly as printed.
//
// Read from the record text the way the result record's own JSON
// constructor reads it: a member that is missing or not a text is empty.
struct ZvPublishedRecord
{
    static constexpr char kTypeSupply[] = "supply";
    static constexpr char kTypeFixture[] = "fixture";
    static constexpr char kTypeController[] = "controller";

    QString type;
    QString serial;
    QString address;
    QString text;
    // False when the text is not a JSON object (for example a CSV line).
    bool isJsonObject = false;

    static ZvPublishedRecord fromJsonText(const QString &text);
};
