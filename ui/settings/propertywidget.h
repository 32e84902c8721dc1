#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The base of the settings page's property rows: a right-aligned name label,
// one editor and, in editable rows, an undo button. A row reports the user's
// edits as (property name, value text) and never writes to a device; the
// page collects the edits and applies or resets them through onApply and
// onReset. The modified state is the undo button's visibility, mirrored in
// the editor's dynamic property "modified" for the style sheet. Values the
// program sets are put in with the editor's signals blocked, so that only
// the user's edits are reported.
class PropertyWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyWidget)

public:
    static inline const QString kModifiedProperty = QStringLiteral("modified");
    static inline const QString kPlaceholderProperty = QStringLiteral("placeholder");
    static inline const QString kInitialLabel = QStringLiteral("Property Label");
    // What a row shows for a value that is missing or differs between the
    // selected devices.
    static inline const QString kNoValueText = QStringLiteral("--");
    static constexpr int kLabelWidth = 200;
    static constexpr int kLabelHeight = 30;
    static constexpr int kLabelGap = 24;
    static constexpr int kUndoGap = 12;
    static constexpr int kUndoSize = 34;
    static constexpr int kEditorWidth = 376;
    static constexpr int kEditorHeight = 36;
    static constexpr int kRowHeight = 42;

    explicit PropertyWidget(QWidget *parent = nullptr);
    ~PropertyWidget() override;

    QString propertyName() const { return m_propertyName; }
    // The label text and the name the row reports.
    virtual void setPropertyName(const QString &name);

    virtual void setRange(int minimum, int maximum, bool percent);
    virtual void setItems(const QStringList &items);
    virtual void setValue(const QString &value);
    virtual void setValue(int value);
    virtual bool isModified() const;
    virtual void setEditorToolTip(const QString &text);
    virtual void addPlaceholderItem(const QString &text);
    virtual void setReadOnly(bool readOnly);
    virtual void setPlaceholder(bool placeholder);
    // Shows the text an apply wrote for the text the user typed (an address
    // without its leading zeros), before onApply stores it. Rows whose
    // editor shows what is written as typed do nothing.
    virtual void showWrittenText(const QString &text);

public Q_SLOTS:
    virtual void onReset();
    virtual void onApply();

Q_SIGNALS:
    void valueModified(QString propertyName, QString value);
    void valueReset(QString propertyName);

protected:
    // Lays out label, editor, and (when undoable) the undo button, which
    // starts hidden and calls onUndo(). `modifiedTarget` carries the
    // "modified" property (null: none).
    QHBoxLayout *buildRow(QWidget *editor, QWidget *modifiedTarget, bool undoable);
    // The pieces of a row, for rows with a layout of their own.
    QLabel *makeLabel(QWidget *parent);
    QToolButton *makeUndoButton(QWidget *parent);
    void setModifiedTarget(QWidget *target);
    // Shows or hides the undo button and mirrors the state on the editor.
    void setModified(bool modified);
    void hideUndo();
    // The row's own "--" shown again over an edit (typed back, or stepped
    // back to) while the row holds no value: no change at all, so the row is
    // clean again and reports the edit withdrawn, as its undo button does.
    // True when it was so.
    bool takeBackNoValue(const QString &shown, bool holdsNoValue);
    bool undoVisible() const;
    // Swallows wheel turns over `editor`; they scroll the page instead.
    void filterWheel(QWidget *editor);
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual void onUndo() {}
    static void repolish(QWidget *widget);

    QLabel *m_label = nullptr;
    QToolButton *m_undoButton = nullptr;
    QString m_propertyName;

private:
    QWidget *m_modifiedTarget = nullptr;
    QWidget *m_wheelTarget = nullptr;
};
