// Time from a selection change of N fixtures to the painted settings page,
// for N = 20 and N = 200; the merge must stay linear, so the ratio of the
// two stays far below the ratio of the counts. Runs offscreen without a
// network: the page's reader and network checks are stubbed.
#include "datasupply.h"
#include "dictionaryresources.h"
#include "light.h"
#include "mapmodel.h"
#include "modelconstants.h"
#include "settingspage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHostAddress>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Each measurement is the median of this many timed selection changes.
constexpr int kRuns = 15;
// The 200-fixture selection must reach the painted page in under this many milliseconds for the
// run to pass.
constexpr int kBudgetMs = 200;
// The counts differ tenfold, so a linear merge keeps the 200/20 time ratio well under this limit.
constexpr double kRatioLimit = 5.0;

// Precondition: supply uid 1 must already be in the model, because each light is also added to
// that supply. DMX addresses repeat every 100 fixtures (i = 0 gives 1, i = 99 gives 298, i = 100
// gives 1 again), and dimming curves alternate, so the merged selection holds mixed values.
QList<quint64> buildFixtures(MapModel &model, int count, quint64 firstUid)
{
    QList<quint64> uids;
    for (int i = 0; i < count; ++i) {
        auto *light = new Light();
        const quint64 uid = firstUid + quint64(i);
        light->setUid(uid);
        light->setDataSupplyUid(1);
        light->setPortNumber(1);
        light->setName(QStringLiteral("Fixture"));
        light->setSerialNumber(0x00300000 + uid);
        light->setProperty(QStringLiteral("DMX Address"), QString::number(1 + 3 * (i % 100)));
        light->setProperty(QStringLiteral("Dimming Curve"), i % 2 ? QStringLiteral("Linear") : QStringLiteral("Normal"));
        light->setProperty(QStringLiteral("Resolution"), QStringLiteral("8 bit"));
        light->setProperty(QStringLiteral("LED Chemistry"), QStringLiteral("RGB"));
        light->setProperty(QStringLiteral("Startup Channel 1"), QStringLiteral("0"));
        model.addLight(light);
        model.getDataSupply(1)->addLight(uid);
        uids.append(uid);
    }
    return uids;
}

// Median milliseconds from the selection to the painted page.
double measure(SettingsPage &page, const QList<quint64> &selection, const QList<quint64> &other)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        // Switching to the other selection first makes each timed call a real change. Processing
        // events lets work left over from that switch finish before the timer starts.
        page.handleSelectedDevicesChanged(other, {}, {});
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        page.handleSelectedDevicesChanged(selection, {}, {});
        // Grabbing renders the page, so the time includes painting, not just the merge.
        page.grab();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 15 sorted runs this is index 7, the median.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    // These stubs do nothing on property registration, treat every address as on the current
    // network, and give no reader.
    SettingsPageNetwork services;
    services.registerProperties = [](int, const QStringList &) {};
    services.isAddressOnCurrentNetwork = [](const QString &) { return true; };
    services.readInterface = []() -> VyrexReadInterface * { return nullptr; };
    SettingsPage::setNetworkServices(services);

    MapModel model;
    auto *supply = new DataSupply(ModelConstants::kModeVyrexUnicast);
    supply->setUid(1);
    supply->setIpAddress(QHostAddress(QStringLiteral("10.0.0.20")));
    model.addDataSupply(supply);
    // The uid ranges 100–119, 1000–1199 and 5000 do not overlap.
    const QList<quint64> small = buildFixtures(model, 20, 100);
    const QList<quint64> large = buildFixtures(model, 200, 1000);
    const QList<quint64> single = buildFixtures(model, 1, 5000);

    SettingsPage page;
    page.resize(1000, 900);
    page.setMapModel(&model);
    page.setActive(true);
    page.show();

    const double smallMs = measure(page, small, single);
    const double largeMs = measure(page, large, single);
    // A zero small median yields a ratio of 0, which passes the ratio check.
    const double ratio = smallMs > 0 ? largeMs / smallMs : 0;
    std::printf("select 20 fixtures to painted page:  %8.2f ms (median of %d)\n", smallMs, kRuns);
    std::printf("select 200 fixtures to painted page: %8.2f ms (median of %d)\n", largeMs, kRuns);
    std::printf("ratio 200/20: %.2f (limit %.1f), 200 under %d ms: %s\n", ratio, kRatioLimit, kBudgetMs,
                largeMs < kBudgetMs ? "yes" : "no");
    // The exit code is 0 only when both the budget and the ratio limit hold.
    return largeMs < kBudgetMs && ratio <= kRatioLimit ? 0 : 1;
}
