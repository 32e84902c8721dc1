// Cost of decoding one property reply: the token of the reply's address
// (DeviceDictionary::getTokenNameByAddress) and the display value of the
// reply's value (PropertyMapper::toDisplayValueByToken), on a dictionary of
// devices with 300 properties each over 400 serial ranges.
//
//   ./build-bench/bench/dictionary/bench_dictionary
#include "devicedictionary.h"
#include "propertymapper.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Forty descriptions of ten ranges each make the 400 serial ranges; each description is one device
// model with its own file.
constexpr int kDescriptions = 40;
constexpr int kRangesPerDescription = 10; // 400 ranges
constexpr int kPropertiesPerDevice = 300;
// Range r of description d starts at kFirstSerial + (r × 40 + d) × kRangeSpan; for r = 1, d = 2
// that is index 42, so 0x01000000 + 0x2A000 = 0x0102A000, ending 0xFFF later.
constexpr quint64 kFirstSerial = 0x01000000;
constexpr quint64 kRangeSpan = 0x1000;
constexpr int kReplies = 200000;
constexpr double kGoalMicroseconds = 5.0;

// Gathers every tokenName from both property map files in file order; a file that cannot be opened
// is skipped, and an entry without tokenName adds an empty string.
QStringList allTokens()
{
    QStringList tokens;
    for (const QString &path : {PropertyMapper::kMainMapPath, PropertyMapper::kRdmMapPath}) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonArray array = QJsonDocument::fromJson(file.readAll()).object().value("PropertyMap").toArray();
        for (const QJsonValue &value : array)
            tokens.append(value.toObject().value("tokenName").toString());
    }
    return tokens;
}

void writeDescriptions(const QString &directory, const QStringList &tokens)
{
    for (int d = 0; d < kDescriptions; ++d) {
        QJsonArray ranges;
        for (int r = 0; r < kRangesPerDescription; ++r) {
            // Ranges of all descriptions interleave, so that the index cannot
            // rely on one description's ranges being neighbours.
            const quint64 start = kFirstSerial + quint64(r * kDescriptions + d) * kRangeSpan;
            ranges.append(QJsonObject{{"start", QString::number(start, 16)},
                                      {"end", QString::number(start + kRangeSpan - 1, 16)}});
        }
        QJsonArray memoryMap;
        for (int p = 0; p < kPropertiesPerDevice; ++p) {
            // Offsetting by d rotates the token list per description, so description 3 gives
            // property 0 the fourth token and no two descriptions share a memory map.
            const QString token = tokens.at((p + d) % tokens.size());
            // Property p reads addresses 2p + 1 and 2p + 2, so addresses 1 to 600 each belong to
            // exactly one property and address 0 belongs to none.
            memoryMap.append(QJsonObject{{"name", token}, {"address", QJsonArray{p * 2 + 1, p * 2 + 2}}});
        }
        const QJsonObject document{{"DeviceType", "NVU"},
                                   {"DeviceName", QStringLiteral("Bench Model %1").arg(d)},
                                   {"SerialNumberRanges", ranges},
                                   {"MemoryMap", memoryMap}};
        // The number is zero-padded to three digits, as in bench_007.json.
        QFile file(QStringLiteral("%1/bench_%2.json").arg(directory).arg(d, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        file.write(QJsonDocument(document).toJson());
    }
}

// The answer without the index: the first token, in look-up order, whose
// read addresses hold the address.
QString tokenByScan(const DeviceDictionary &dictionary, quint64 serial, quint16 address)
{
    // Model tokens come before variant tokens, and the first token holding the address wins, so
    // this order decides which answer the index must match.
    QStringList tokens = dictionary.getTokenNames(serial) + dictionary.getAllVariantTokenNames(serial);
    for (const QString &token : tokens) {
        if (dictionary.getReadAddresses(serial, token).contains(address))
            return token;
    }
    return DeviceDictionary::kUnknownToken;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const PropertyMapper *mapper = PropertyMapper::instance();
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    writeDescriptions(dir.path(), allTokens());
    QElapsedTimer loadTimer;
    loadTimer.start();
    // The dictionary reads every description in the directory; its construction time is the
    // reported load time.
    const DeviceDictionary dictionary(dir.path());
    const qint64 loadMs = loadTimer.elapsed();

    struct Reply
    {
        quint64 serial;
        quint16 address;
        QString value;
    };
    QList<Reply> replies;
    QRandomGenerator random(7);
    // 400 ranges × 0x1000 = 0x190000 serials, contiguous from kFirstSerial, so every drawn serial
    // lies in some range.
    const quint64 serialSpan = quint64(kDescriptions * kRangesPerDescription) * kRangeSpan;
    for (int i = 0; i < 4096; ++i) {
        // Addresses are drawn from 0 to 619, so 0 and 601 to 619 hit no property and exercise the
        // unknown-token answer; values run from 0 to 599.
        replies.append({kFirstSerial + random.bounded(serialSpan),
                        quint16(random.bounded(kPropertiesPerDevice * 2 + 20)), QString::number(random.bounded(600))});
    }

    // Every reply is checked against the scan before any timing, so a fast but wrong index fails
    // the run.
    int mismatches = 0;
    for (const Reply &reply : replies) {
        if (dictionary.getTokenNameByAddress(reply.serial, reply.address)
            != tokenByScan(dictionary, reply.serial, reply.address))
            ++mismatches;
    }

    QElapsedTimer timer;
    timer.start();
    qsizetype sink = 0;
    for (int i = 0; i < kReplies; ++i) {
        // The 4096 replies repeat cyclically; sink sums the result sizes so the decoding work
        // cannot be dropped.
        const Reply &reply = replies.at(i % replies.size());
        const QString token = dictionary.getTokenNameByAddress(reply.serial, reply.address);
        sink += mapper->toDisplayValueByToken(token, reply.value).size();
    }
    // Nanoseconds over replies over 1000 gives microseconds: 400,000,000 ns / 200,000 / 1000 = 2.0
    // us.
    const double perReply = double(timer.nsecsElapsed()) / kReplies / 1000.0;

    timer.restart();
    const int scanRounds = 2000;
    for (int i = 0; i < scanRounds; ++i) {
        const Reply &reply = replies.at(i % replies.size());
        sink += tokenByScan(dictionary, reply.serial, reply.address).size();
    }
    // The scan is timed over its own round count and divided by that count, so both figures are
    // per reply.
    const double perScan = double(timer.nsecsElapsed()) / scanRounds / 1000.0;

    std::printf("dictionary: %d descriptions, %d ranges, %d properties each, loaded in %lld ms\n", kDescriptions,
                kDescriptions * kRangesPerDescription, kPropertiesPerDevice, static_cast<long long>(loadMs));
    std::printf("decode one property reply: %.3f us (goal < %.1f us)\n", perReply, kGoalMicroseconds);
    std::printf("same answer by scanning the token list: %.1f us\n", perScan);
    std::printf("answers differing from the scan: %d of %lld (checksum %lld)\n", mismatches,
                static_cast<long long>(replies.size()), static_cast<long long>(sink));
    // Success needs both an exact match with the scan on every reply and a mean decode under the
    // goal.
    return mismatches == 0 && perReply < kGoalMicroseconds ? 0 : 1;
}
