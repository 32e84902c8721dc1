// Times the Intel HEX reader on a generated image file and compares it with
// Debian's srec_cat converting the same file to binary.
//
//   bench_intelhex [file size in bytes, default 4 MiB] [runs, default 7]
//
// The reader's time covers reading the file, checking every record and
// laying out both the image data and the address buffer; srec_cat's covers
// its whole run (start-up, reading, writing the binary file). The median of
// the runs is reported, with the best run beside it.

#include "crc16xmodem.h"
#include "intelhex.h"
#include "intelhexwriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace {

constexpr qint64 kDefaultFileSize = 4 * 1024 * 1024;
constexpr int kDefaultRuns = 7;
constexpr int kBytesPerRecord = 16;
// Characters of one full data record line: ':' LL AAAA TT, 16 data bytes, CC, newline.
constexpr int kCharsPerRecordLine = 1 + 2 + 4 + 2 + 2 * kBytesPerRecord + 2 + 1;
// Target memory of the reader: at least this, more when the data needs it.
constexpr unsigned kMinTargetMemory = 4 * 1024 * 1024;

struct Timing {
    double medianMs = -1;
    double minMs = -1;
};

Timing timeRuns(int runs, const std::function<bool()> &body)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!body())
            return {};
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    std::sort(times.begin(), times.end());
    return {times.at(times.size() / 2), times.first()};
}

bool runSrecCat(const QString &input, const QString &output)
{
    QProcess process;
    process.start(QStringLiteral("srec_cat"),
                  {input, QStringLiteral("-intel"), QStringLiteral("-o"), output, QStringLiteral("-binary")});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 fileSize = args.size() > 1 ? args.at(1).toLongLong() : kDefaultFileSize;
    const int runs = args.size() > 2 ? args.at(2).toInt() : kDefaultRuns;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString hexPath = dir.filePath(QStringLiteral("bench.hex"));
    const QByteArray data = IntelHexWriter::randomBytes(fileSize / kCharsPerRecordLine * kBytesPerRecord, 1);
    const QByteArray text = IntelHexWriter::write(data, 0, kBytesPerRecord);
    QFile file(hexPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 1;
    file.close();

    const unsigned targetMemory = std::max(kMinTargetMemory, unsigned(data.size()));
    bool correct = true;
    const Timing reader = timeRuns(runs, [&] {
        IntelHex reader(hexPath, 1, targetMemory, 512);
        correct = correct && reader.isValid() && reader.getImage() == data;
        return reader.isValid();
    });
    const QString binPath = dir.filePath(QStringLiteral("bench.bin"));
    const Timing srec = timeRuns(runs, [&] { return runSrecCat(hexPath, binPath); });
    QFile bin(binPath);
    correct = correct && bin.open(QIODevice::ReadOnly) && bin.readAll() == data;

    const QByteArray mebibyte = data.left(1024 * 1024);
    quint16 crc = 0;
    const Timing crcTime = timeRuns(runs, [&] {
        crc = crc16Xmodem(mebibyte);
        return true;
    });

    out << "Intel HEX file: " << text.size() << " bytes, " << data.size() << " data bytes in "
        << kBytesPerRecord << "-byte records, " << runs << " runs (median)\n";
    out << "IntelHex reader: median " << QString::number(reader.medianMs, 'f', 1) << " ms, best "
        << QString::number(reader.minMs, 'f', 1) << " ms\n";
    if (srec.medianMs < 0) {
        out << "srec_cat: failed to run (install Debian's srecord package)\n";
        return 1;
    }
    out << "srec_cat -intel -o x.bin -binary: median " << QString::number(srec.medianMs, 'f', 1) << " ms, best "
        << QString::number(srec.minMs, 'f', 1) << " ms\n";
    const double ratio = srec.medianMs / reader.medianMs;
    out << "ratio srec_cat / reader (medians): " << QString::number(ratio, 'f', 2)
        << (ratio > 1 ? " (reader faster)\n" : " (srec_cat faster)\n");
    out << "CRC-16/XMODEM of 1 MiB: " << QString::number(crcTime.medianMs, 'f', 2) << " ms (0x"
        << QString::number(crc, 16) << ")\n";
    out << "both outputs equal the generated data: " << (correct ? "yes" : "NO") << "\n";
    return correct ? 0 : 1;
}
