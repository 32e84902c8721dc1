#include "zvcommandloadmap.h"

#include "clilog.h"
#include "zvmapprocessor.h"

#include <QDebug>

ZvCommandLoadMap::~ZvCommandLoadMap()
{
    delete m_processor;
}

bool ZvCommandLoadMap::checkOptions()
{
    if (!options().fileName.isEmpty())
        return true;
    warnCommand(QStringLiteral("accepts following options: --file."));
    return false;
}

bool ZvCommandLoadMap::execute()
{
    m_processor = new ZvMapProcessor();
    m_processor->setTranslate(options().translate);
    // The map's records leave like any other result: printed, and handed to
    // the asset service when publishing is on. They are JSON already.
    connect(m_processor, &ZvMapProcessor::publish, this, &ZvCommandAbstract::publish);
    connect(m_processor, &ZvMapProcessor::publish, this, &ZvCommandAbstract::publishRecordJson);
    if (!m_processor->processMap(options().fileName)) {
        qCCritical(lcCli).noquote() << QStringLiteral("[ERROR]") << m_processor->errorString();
        markFailed();
        return false;
    }
    startExecuteTimer(kExecuteInterval);
    return true;
}

void ZvCommandLoadMap::disconnectSignals()
{
    if (!m_processor)
        return;
    disconnect(m_processor, nullptr, this, nullptr);
    delete m_processor;
    m_processor = nullptr;
}

void ZvCommandLoadMap::end()
{
}
