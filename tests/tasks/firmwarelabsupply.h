#pragma once

// A simulated supply that takes firmware over TFTP inside the network lab
// (tests/peers/vyrexsim.py in the lab's first peer namespace), the image it
// accepts, and device-control services whose dictionary gives the supply the
// TFTP method, with the engine's waits shortened. Shared by the lab tests
// that run a firmware task against it.
#include "intelhexwriter.h"
#include "tftptestimage.h"
#include "labpeer.h"
#include "labsimulator.h"

#include "devicecontrolservices.h"
#include "devicedictionary.h"
#include "networkmanager.h"
#include "propertymapper.h"
#include "tftpfirmwareupdateinterface.h"
#include "vyrexidentifier.h"
#include "vyrexreadinterface.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

#ifndef FIRMWARE_TEST_DATA
#error "FIRMWARE_TEST_DATA must name tests/firmware/data"
#endif
#ifndef DICTIONARY_TEST_DATA
#error "DICTIONARY_TEST_DATA must name tests/dictionary/data"
#endif

class FirmwareLabSupply
{
public:
    static constexpr int kStateTimeoutMs = 150;
    static constexpr int kIdleMs = 200;
    static constexpr int kRestartPauseMs = 1500;
    static constexpr double kReadTimeScale = 0.2;
    static constexpr int kRunTimeoutMs = 90000;
    static inline const QString kNewVersionText = TftpTestImage::kNewVersionText;
    static inline const QString kOldVersionText = TftpTestImage::kOldVersionText;
    static inline const QString kSupplySerial = QStringLiteral("00500001");

    FirmwareLabSupply() = default;
    FirmwareLabSupply(const FirmwareLabSupply &) = delete;
    FirmwareLabSupply &operator=(const FirmwareLabSupply &) = delete;
    ~FirmwareLabSupply()
    {
        stopSimulator();
        m_reader.reset();
    }

    // Sets the program's interface, loads the dictionary and writes the
    // image. Empty on success, else why it failed.
    QString setUp()
    {
        const QString missing = Lab::missingLabReason();
        if (!missing.isEmpty())
            return missing;
        if (!m_dir.isValid())
            return QStringLiteral("no temporary folder");
        NetworkManager::instance()->setCurrentNetworkInterface(Lab::env(QStringLiteral("PROG_ADDR")));
        m_dictionary = std::make_unique<DeviceDictionary>(QStringLiteral(FIRMWARE_TEST_DATA "/tftpdictionary"));
        m_mapper = std::make_unique<PropertyMapper>(QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/main.json"),
                                                    QStringLiteral(DICTIONARY_TEST_DATA "/propertymaps/rdm.json"));
        m_reader = std::make_unique<VyrexReadInterface>(m_dictionary.get(), m_mapper.get(), NetworkManager::instance());
        m_reader->setTimeScale(kReadTimeScale);
        m_image = m_dir.filePath(QStringLiteral("image.hex"));
        QFile image(m_image);
        if (!image.open(QIODevice::WriteOnly) || image.write(imageHex()) < 0)
            return QStringLiteral("cannot write the image");
        return {};
    }

    DeviceDictionary *dictionary() const { return m_dictionary.get(); }
    QString imagePath() const { return m_image; }
    // The supply's address: the first address of the lab's first peer.
    static QString address() { return Lab::env(QStringLiteral("PEER1_ADDRS")).split(QLatin1Char(' ')).value(0); }

    // Starts the simulated supply; a silent one never answers TFTP. It
    // abandons a transfer that stalls for idleMs.
    bool startSimulator(bool silent, int idleMs = kIdleMs)
    {
        QJsonObject tftp{{"new_version_text", kNewVersionText}, {"restart_ms", 200}, {"idle_ms", idleMs}};
        if (silent)
            tftp.insert(QStringLiteral("silent"), true);
        const QJsonObject configuration{{"supplies", QJsonArray{QJsonObject{
            {"serial", kSupplySerial}, {"address", address()}, {"version_text", kOldVersionText}, {"tftp", tftp}}}}};
        const QString configPath = m_dir.filePath(QStringLiteral("devices.json"));
        QFile file(configPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(configuration).toJson()) < 0)
            return false;
        file.close();
        m_simulator = std::make_unique<LabSimulator>();
        m_simulator->setForwardErrors(true);
        return m_simulator->start(QStringLiteral(VYREXSIM_SCRIPT), Lab::env(QStringLiteral("PEER1_NS")), configPath);
    }

    void stopSimulator()
    {
        if (!m_simulator)
            return;
        m_simulator.reset();
    }

    // The engine waits stateTimeoutMs for each TFTP answer.
    DeviceControlServices services(int stateTimeoutMs = kStateTimeoutMs) const
    {
        DeviceControlServices s;
        s.networkManager = NetworkManager::instance();
        s.dictionary = m_dictionary.get();
        DeviceDictionary *dictionary = m_dictionary.get();
        VyrexReadInterface *reader = m_reader.get();
        s.firmwareUpdateMethod = [dictionary](quint64 serial, const QString &code) {
            return int(dictionary->getFirmwareUpdateMethod(serial, code));
        };
        s.createFirmwareEngine = [dictionary, reader, stateTimeoutMs](int method) -> VyrexFirmwareUpdateInterface * {
            if (method != DeviceDictionary::TFTP_UPDATE)
                return DeviceControlServices::createEngineForMethod(method);
            auto *engine = new TFTPFirmwareUpdateInterface(reader, NetworkManager::instance(), dictionary);
            engine->setStateTimeout(stateTimeoutMs);
            engine->setRestartPause(kRestartPauseMs);
            return engine;
        };
        return s;
    }

private:
    static QByteArray imageHex()
    {
        return IntelHexWriter::write(TftpTestImage::imageData(0x400), 0, 16);
    }

    QTemporaryDir m_dir;
    QString m_image;
    std::unique_ptr<DeviceDictionary> m_dictionary;
    std::unique_ptr<PropertyMapper> m_mapper;
    std::unique_ptr<VyrexReadInterface> m_reader;
    std::unique_ptr<LabSimulator> m_simulator;
};
