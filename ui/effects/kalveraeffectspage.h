#pragma once

#include "zvcolor.h"

#include <QList>
#include <QString>
#include <QWidget>

class ControlPanelWidget;
class KalveraEffectWidget;
class QComboBox;
class QLabel;
class QSpacerItem;
class QSplitter;
class QStackedWidget;
class QVBoxLayout;
class Scene;

namespace ZVColorPickerLib {
class ColorTreeAndFilterWidget;
}

// The effects page's side for a selected wall keypad: edits the effect of the
// keypad's active scene live. The effect combo and the editor stack share the
// keypad's kind numbers 0 to 5; every editor writes straight into the scene's
// effect, whose change signal reaches the keypad through Comm (which merges
// changes over 100 ms) and enables Save and Reset on the on-screen keypad.
// Save asks the keypad to store the scene, Reset throws the edits away and
// reloads the scene from the keypad.
//
// The page holds no scene data: the process-wide SceneModel is the one source
// of the scenes and of the active scene index and its off flag, and Comm
// reports which scene the keypad shows. The constructor also wires the keypad
// objects to each other (scene changes to Comm, external brightness to Comm).
class KalveraEffectsPage : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(KalveraEffectsPage)

public:
    explicit KalveraEffectsPage(QWidget *parent = nullptr);
    ~KalveraEffectsPage() override;

    // Loads the active scene's effect into its editor and disables Save and
    // Reset; nothing else without an active scene or effect.
    void reloadActiveScene();
    // Shows the editor of a kind (0..5) and, for the kinds with colours, the
    // colour library panel; sets the combo without reporting the change.
    void selectEditor(int kind);

    QComboBox *effectComboBox() const { return m_effectsComboBox; }
    QStackedWidget *editorStack() const { return m_effectsStackedWidget; }
    ControlPanelWidget *controlPanel() const { return m_controlPanel; }
    ZVColorPickerLib::ColorTreeAndFilterWidget *colorTreeAndFilter() const { return m_colorTreeAndFilter; }
    // The editor of a kind, null outside 0..5.
    KalveraEffectWidget *editor(int kind) const;
    KalveraEffectWidget *currentEditor() const;

public Q_SLOTS:
    void handleSceneChangedEffect(Scene *scene);
    void handleEffectParametersChanged(Scene *scene);
    void handleColorItemClicked(ZVColor color, QString uid);
    void handleControlPanelChangedActiveSceneIndex(int sceneIndex);
    void handleEffectsIndexChanged(int index);
    void handleResetScene();
    void handleSaveScene();

private:
    void buildForm();
    QWidget *buildEditorSide();
    QWidget *buildPanelSide();
    void buildEditors();
    void fillEffectKinds();
    void connectKeypad();
    void connectForm();
    void setSaveAndResetEnabled(bool enabled);
    // The active scene of the model, null when the index names no scene.
    Scene *activeScene() const;
    // Shows the editor of the scene's effect kind and loads the effect; false
    // when the scene has no effect or one of an unknown kind.
    bool loadEffect(Scene *scene, bool clearSelection);

    QSplitter *m_splitter = nullptr;
    QLabel *m_titleLabel = nullptr;
    QComboBox *m_effectsComboBox = nullptr;
    QStackedWidget *m_effectsStackedWidget = nullptr;
    QList<KalveraEffectWidget *> m_editors;
    QVBoxLayout *m_panelLayout = nullptr;
    ControlPanelWidget *m_controlPanel = nullptr;
    ZVColorPickerLib::ColorTreeAndFilterWidget *m_colorTreeAndFilter = nullptr;
    QSpacerItem *m_panelSpacer = nullptr;
};
