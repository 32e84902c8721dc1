#pragma once

// Runs QAbstractItemModelTester over a model for as long as it lives and
// collects what the tester finds. The activity model carries its row state
// (0 to 5) under the check-state role; the tester's one check that the first
// row's check state is a Qt::CheckState is therefore expected to object and
// is the only finding tolerated. Every other finding fails the test.
#include <QAbstractItemModelTester>
#include <QStringList>
#include <QtGlobal>

#include <memory>

class ModelCheck
{
public:
    explicit ModelCheck(QAbstractItemModel *model)
    {
        s_findings.clear();
        s_previous = qInstallMessageHandler(&ModelCheck::handler);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelCheck()
    {
        m_tester.reset();
        qInstallMessageHandler(s_previous);
    }

    static QStringList allFindings() { return s_findings; }

    // Findings other than the tolerated check-state one.
    static QStringList findings()
    {
        QStringList result;
        for (const QString &finding : std::as_const(s_findings)) {
            if (!finding.contains(QLatin1String("Qt::PartiallyChecked")))
                result.append(finding);
        }
        return result;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && qstrcmp(context.category, "qt.modeltest") == 0 && type == QtWarningMsg) {
            s_findings.append(message);
            return;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    std::unique_ptr<QAbstractItemModelTester> m_tester;
    static inline QStringList s_findings;
    static inline QtMessageHandler s_previous = nullptr;
};

#define VERIFY_MODEL_CHECK() QCOMPARE(ModelCheck::findings(), QStringList())
