/*
 * Builds the keypad effects page: an editor side (title, effect-kind combo, a stack of six editors
 * indexed by kind) and a panel side (keypad control panel, colour library tree, a spacer). The
 * process-wide SceneModel holds the active scene index and its off flag, which this page reads and
 * writes. Comm carries changes to and from the keypad. A scene report from the keypad or a changed
 * active scene loads that scene's effect into the matching editor, with the combo's signals
 * blocked. A kind chosen by the user in the combo installs a new effect from the factory and sends
 * it to the keypad. Save and Reset stay enabled only while the active scene has unsaved changes.
 */
#include "kalveraeffectspage.h"

#include "colortreeandfilterwidget.h"
#include "colorwasheffectwidget.h"
#include "comm.h"
#include "controlpanelwidget.h"
#include "customwasheffectwidget.h"
#include "kalveraeffect.h"
#include "kalveraeffectfactory.h"
#include "kalveraeffectwidget.h"
#include "kalverafixedcoloreffectwidget.h"
#include "rainbowwasheffectwidget.h"
#include "randomcoloreffectwidget.h"
#include "scene.h"
#include "scenemodel.h"
#include "systemconfiguration.h"
#include "zvcolorlibrarytreeview.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSpacerItem>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

constexpr QSize kSplitterMinimum {360, 800};
constexpr QMargins kOuterMargins {0, 0, 0, 20};
constexpr QMargins kEditorSideMargins {10, 10, 0, 0};
constexpr int kEditorSideSpacing = 10;
constexpr int kKindRowSpacing = 10;
constexpr QSize kRowSpacer {40, 20};
constexpr QSize kPanelSpacerShown {5, 10};
constexpr QSize kPanelSpacerWithoutColours {10, 10};
// Kinds run 0 to 5 and match the combo rows, the stack pages and the order of m_editors.
constexpr int kEffectKinds = 6;
constexpr int kModelScenes = 8;

// The kinds whose editors take colours from the library panel.
bool kindHasColours(int kind)
{
    // Only these three editors take colours from the library panel. For every other kind the tree
    // is hidden.
    return kind == KalveraEffect::FixedColor || kind == KalveraEffect::VariableColor
        || kind == KalveraEffect::CustomWash;
}

} // namespace

KalveraEffectsPage::KalveraEffectsPage(QWidget *parent)
    : QWidget(parent)
{
    buildForm();
    fillEffectKinds();
    connectKeypad();
    connectForm();
    // The first editor shown is fixed colour, so the library tree is visible with the spacer
    // collapsed. Save and Reset start off because nothing has been edited yet.
    selectEditor(KalveraEffect::FixedColor);
    m_panelSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_colorTreeAndFilter->setVisible(true);
    setSaveAndResetEnabled(false);
}

// The child controls outlive this part of the object while QWidget deletes
// them, and some report on the way out: they must not reach this page's slots.
KalveraEffectsPage::~KalveraEffectsPage()
{
    // Cutting every child's connections to this page first means no late signal from a child can
    // run a slot of a page already being destroyed.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void KalveraEffectsPage::buildForm()
{
    setObjectName(QStringLiteral("KalveraEffectsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(kOuterMargins);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_splitter->setMinimumSize(kSplitterMinimum);
    m_splitter->addWidget(buildEditorSide());
    m_splitter->addWidget(buildPanelSide());
    layout->addWidget(m_splitter);
}

QWidget *KalveraEffectsPage::buildEditorSide()
{
    auto *side = new QWidget(m_splitter);
    side->setObjectName(QStringLiteral("layoutWidgetEffects"));
    auto *column = new QVBoxLayout(side);
    column->setObjectName(QStringLiteral("verticalLayoutEffects"));
    column->setSpacing(kEditorSideSpacing);
    column->setContentsMargins(kEditorSideMargins);
    m_titleLabel = new QLabel(tr("Effect Settings"), side);
    m_titleLabel->setObjectName(QStringLiteral("m_labelEffectSettings"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_titleLabel);
    auto *line = new QFrame(side);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    auto *kindRow = new QHBoxLayout;
    kindRow->setObjectName(QStringLiteral("horizontalLayoutEffect"));
    kindRow->setSpacing(kKindRowSpacing);
    auto *kindLabel = new QLabel(tr("Effect:"), side);
    kindLabel->setObjectName(QStringLiteral("m_labelEffect"));
    m_effectsComboBox = new QComboBox(side);
    m_effectsComboBox->setObjectName(QStringLiteral("m_effectsComboBox"));
    kindRow->addWidget(kindLabel);
    kindRow->addWidget(m_effectsComboBox);
    kindRow->addSpacerItem(new QSpacerItem(kRowSpacer.width(), kRowSpacer.height(), QSizePolicy::Expanding));
    column->addLayout(kindRow);

    m_effectsStackedWidget = new QStackedWidget(side);
    m_effectsStackedWidget->setObjectName(QStringLiteral("m_effectsStackedWidget"));
    buildEditors();
    column->addWidget(m_effectsStackedWidget);
    return side;
}

// One editor per kind, in kind order, so that the stack index is the kind.
void KalveraEffectsPage::buildEditors()
{
    QStackedWidget *stack = m_effectsStackedWidget;
    // The list is in kind order, so m_editors.at(kind) and stack index kind name the same editor;
    // editor() and selectEditor rely on this.
    m_editors = {new KalveraFixedColorEffectWidget(KalveraEffect::FixedColor, stack),
                 new VariableColorEffectWidget(KalveraEffect::VariableColor, stack),
                 new ColorWashEffectWidget(KalveraEffect::ColorWash, stack),
                 new RainbowWashEffectWidget(KalveraEffect::RainbowWash, stack),
                 new CustomWashEffectWidget(KalveraEffect::CustomWash, stack),
                 new RandomColorEffectWidget(KalveraEffect::RandomColor, stack)};
    for (KalveraEffectWidget *editor : m_editors)
        m_effectsStackedWidget->addWidget(editor);
}

QWidget *KalveraEffectsPage::buildPanelSide()
{
    auto *side = new QWidget(m_splitter);
    side->setObjectName(QStringLiteral("layoutWidgetKeypad"));
    m_panelLayout = new QVBoxLayout(side);
    m_panelLayout->setObjectName(QStringLiteral("verticalLayoutKeypadAndTree"));
    m_panelLayout->setSpacing(0);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    m_controlPanel = new ControlPanelWidget(side);
    m_controlPanel->setObjectName(QStringLiteral("m_controlPanelWidget"));
    m_controlPanel->setMinimumSize(0, 0);
    m_panelLayout->addWidget(m_controlPanel);
    m_colorTreeAndFilter = new ZVColorPickerLib::ColorTreeAndFilterWidget(side);
    m_colorTreeAndFilter->setObjectName(QStringLiteral("m_colorTreeAndFilter"));
    m_colorTreeAndFilter->setMinimumSize(0, 0);
    m_panelLayout->addWidget(m_colorTreeAndFilter);
    // Wide enough for the library's list names, as on the standard page.
    side->setMinimumWidth(m_colorTreeAndFilter->widthForWholeListNames());
    // The constructor and selectEditor resize this spacer: it is collapsed while the tree is
    // shown, and it takes the tree's height while the tree is hidden.
    m_panelSpacer = new QSpacerItem(kPanelSpacerShown.width(), kPanelSpacerShown.height(), QSizePolicy::Minimum,
                                    QSizePolicy::Expanding);
    m_panelLayout->addSpacerItem(m_panelSpacer);
    return side;
}

// Filling the combo reports no index change.
void KalveraEffectsPage::fillEffectKinds()
{
    // Adding the first item makes the combo's index 0; the blocker keeps that from reaching
    // handleEffectsIndexChanged, which would replace the active scene's effect.
    const QSignalBlocker blocker(m_effectsComboBox);
    m_effectsComboBox->clear();
    for (int kind = 0; kind < kEffectKinds; ++kind)
        m_effectsComboBox->addItem(KalveraEffect::effectTypeName(kind));
    // The list-view popup is frameless and drops no shadow.
    auto *view = new QListView(m_effectsComboBox);
    m_effectsComboBox->setView(view);
    view->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
}

// The keypad objects are process-wide and outlive any page: the connections
// between them are made once however many pages are built. Parameter changes
// of every scene go to the keypad; a replaced effect goes only when the page
// replaced it (handleEffectsIndexChanged): the keypad's own answers install
// effects too, and sending those back would rewrite the keypad's scenes (in
// colours rounded through the colour model) when a scene is merely opened.
void KalveraEffectsPage::connectKeypad()
{
    Comm *comm = Comm::instance();
    SceneModel *model = SceneModel::instance();
    connect(m_controlPanel, &ControlPanelWidget::signalResetScene, this, &KalveraEffectsPage::handleResetScene);
    connect(m_controlPanel, &ControlPanelWidget::signalSaveScene, this, &KalveraEffectsPage::handleSaveScene);
    // Qt::UniqueConnection keeps a second page from doubling the brightness and parameter links
    // between the process-wide objects; the links to this page's slots are made once for each
    // page.
    connect(SystemConfiguration::instance(), &SystemConfiguration::brightnessChangedExternal, comm,
            &Comm::setBrightness, Qt::UniqueConnection);
    connect(m_effectsComboBox, &QComboBox::currentIndexChanged, this, &KalveraEffectsPage::handleEffectsIndexChanged);
    connect(comm, &Comm::activeSceneIndexChanged, this, &KalveraEffectsPage::handleControlPanelChangedActiveSceneIndex);
    connect(model, &SceneModel::effectParamsChanged, comm, &Comm::handleEffectParamsChanged, Qt::UniqueConnection);
    // Scenes the model does not hold come back null and are skipped, so those scenes never update
    // this page.
    for (int row = 0; row < kModelScenes; ++row) {
        Scene *scene = model->sceneAt(row);
        if (!scene)
            continue;
        connect(scene, &Scene::effectChanged, this, &KalveraEffectsPage::handleSceneChangedEffect);
        connect(scene, &Scene::effectParamsChanged, this, &KalveraEffectsPage::handleEffectParametersChanged);
    }
}

void KalveraEffectsPage::connectForm()
{
    using ZVColorPickerLib::ZVColorLibraryTreeView;
    ZVColorLibraryTreeView *tree = m_colorTreeAndFilter->treeView();
    connect(tree, &ZVColorLibraryTreeView::colorItemClicked, this, &KalveraEffectsPage::handleColorItemClicked);
    // A colour chosen inside an editor's picker is no longer the library's:
    // the tree lets go of its selection (the custom wash's too).
    for (int kind : {KalveraEffect::FixedColor, KalveraEffect::VariableColor}) {
        // Both the fixed-colour and the variable-colour editor are reached through
        // KalveraFixedColorEffectWidget's clearPreviousColorSelection signal.
        connect(static_cast<KalveraFixedColorEffectWidget *>(editor(kind)),
                &KalveraFixedColorEffectWidget::clearPreviousColorSelection, tree,
                &ZVColorLibraryTreeView::clearSelection);
    }
    connect(static_cast<CustomWashEffectWidget *>(editor(KalveraEffect::CustomWash)),
            &CustomWashEffectWidget::clearPreviousColorSelection, tree, &ZVColorLibraryTreeView::clearSelection);
}

KalveraEffectWidget *KalveraEffectsPage::editor(int kind) const
{
    // A kind outside the list gives null rather than an out-of-range access.
    return kind >= 0 && kind < m_editors.size() ? m_editors.at(kind) : nullptr;
}

KalveraEffectWidget *KalveraEffectsPage::currentEditor() const
{
    // This is null if the shown page is not a KalveraEffectWidget.
    return qobject_cast<KalveraEffectWidget *>(m_effectsStackedWidget->currentWidget());
}

void KalveraEffectsPage::selectEditor(int kind)
{
    if (kind < 0 || kind >= kEffectKinds)
        return;
    m_effectsStackedWidget->setCurrentIndex(kind);
    // With colours, the tree is shown and the spacer is collapsed. Without them, the tree is
    // hidden and the spacer expands to fill the freed height.
    if (kindHasColours(kind)) {
        m_colorTreeAndFilter->setVisible(true);
        m_panelSpacer->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    } else {
        m_colorTreeAndFilter->setVisible(false);
        m_panelSpacer->changeSize(kPanelSpacerWithoutColours.width(), kPanelSpacerWithoutColours.height(),
                                  QSizePolicy::Minimum, QSizePolicy::Expanding);
    }
    // A spacer's new size does not take effect in a layout it already sits in until the layout is
    // invalidated.
    m_panelLayout->invalidate();
    // The combo is updated silently so that showing an editor never runs
    // handleEffectsIndexChanged, which would install a new effect and send it to the keypad.
    const QSignalBlocker blocker(m_effectsComboBox);
    m_effectsComboBox->setCurrentIndex(kind);
}

Scene *KalveraEffectsPage::activeScene() const
{
    // This can be null; every caller checks it.
    return SceneModel::instance()->sceneAt(SceneModel::instance()->activeSceneIndex);
}

bool KalveraEffectsPage::loadEffect(Scene *scene, bool clearSelection)
{
    KalveraEffect *effect = scene ? scene->effect() : nullptr;
    // A missing effect or an unknown type leaves the shown editor as it was and reports false.
    if (!effect || effect->effectType() < 0 || effect->effectType() >= kEffectKinds)
        return false;
    selectEditor(effect->effectType());
    KalveraEffectWidget *shown = currentEditor();
    if (!shown)
        return false;
    // The previous colour selection is cleared only when the user switches to another scene; a
    // reload of the same scene keeps it.
    if (clearSelection)
        shown->clearPreviousSelection();
    shown->setEffect(effect);
    return true;
}

void KalveraEffectsPage::reloadActiveScene()
{
    Scene *scene = activeScene();
    if (!scene)
        return;
    loadEffect(scene, false);
    // A reload shows the scene as stored, so there is nothing to save or reset.
    setSaveAndResetEnabled(false);
}

void KalveraEffectsPage::setSaveAndResetEnabled(bool enabled)
{
    m_controlPanel->setSaveButtonEnabled(enabled);
    m_controlPanel->setResetButtonEnabled(enabled);
}

void KalveraEffectsPage::handleSceneChangedEffect(Scene *scene)
{
    SceneModel *model = SceneModel::instance();
    // Effects of scenes other than the active one change nothing on screen.
    if (scene && model->sceneAt(model->activeSceneIndex) == scene)
        loadEffect(scene, false);
}

void KalveraEffectsPage::handleEffectParametersChanged(Scene *)
{
    // This is connected for every scene, so a parameter change in any scene enables Save and
    // Reset.
    setSaveAndResetEnabled(true);
}

void KalveraEffectsPage::handleColorItemClicked(ZVColor color, QString uid)
{
    if (KalveraEffectWidget *shown = currentEditor())
        shown->applyLibraryColor(color, uid);
}

// A second report of the shown scene while it is on is its button pressed
// again: the keypad switched the scene off and the editor keeps its content.
void KalveraEffectsPage::handleControlPanelChangedActiveSceneIndex(int sceneIndex)
{
    SceneModel *model = SceneModel::instance();
    // Example: scene 2 is active and on, and the keypad reports 2 again, so it is marked off and
    // the editor is untouched. A further report of 2 finds it off, switches it back on and reloads
    // it with the colour selection cleared.
    if (sceneIndex == model->activeSceneIndex && !model->activeSceneOff) {
        model->activeSceneOff = true;
        return;
    }
    model->activeSceneIndex = sceneIndex;
    model->activeSceneOff = false;
    // If the scene cannot be loaded, the Save and Reset state is left as it was.
    if (!loadEffect(model->sceneAt(sceneIndex), true))
        return;
    setSaveAndResetEnabled(false);
}

void KalveraEffectsPage::handleEffectsIndexChanged(int index)
{
    if (index < 0 || index >= kEffectKinds)
        return;
    selectEditor(index);
    Scene *scene = activeScene();
    // Choosing the kind the active scene already runs only switches the editor and keeps the
    // scene's effect and parameters.
    if (!scene || (scene->effect() && scene->effect()->effectType() == index))
        return;
    KalveraEffect *effect = KalveraEffectFactory::instance()->createEffect(index);
    if (!effect)
        return;
    // The new effect replaces the scene's effect with factory defaults and goes to the keypad. The
    // scene now differs from what was saved, so Save and Reset turn on.
    scene->setEffect(effect, true);
    Comm::instance()->handleEffectChanged(scene);
    setSaveAndResetEnabled(true);
}

void KalveraEffectsPage::handleSaveScene()
{
    if (Scene *scene = activeScene())
        Comm::instance()->saveScene(scene);
    // The buttons turn off even when there is no active scene to save.
    setSaveAndResetEnabled(false);
}

void KalveraEffectsPage::handleResetScene()
{
    SceneModel *model = SceneModel::instance();
    const int index = model->activeSceneIndex;
    if (Scene *scene = model->sceneAt(index)) {
        Comm::instance()->resetScene(index, scene);
        // After the reset the scene is requested again. Marking it off means the next report of
        // this index loads the scene, not a switch-off, and the keypad's answer reaches the editor
        // through handleSceneChangedEffect.
        model->activeSceneOff = true;
        Comm::instance()->getScene(index);
    }
    setSaveAndResetEnabled(false);
}
