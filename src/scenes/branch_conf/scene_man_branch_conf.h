#pragma once

#include "app/screen_base/scene_common.h"
#include "core/branch_conf/man_branch_conf_controller.h"

#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QAbstractButton;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tavlin {

class BranchPickerWidget;
class RadioGroup;

// The route "/ManBranchConf": fee, payment-method, mileage and message settings of one of the
// member's branches, taken over from another branch or saved, and the function limits of a
// grade-1 branch. Its state and decisions are ManBranchConfController's; this class draws
// them and forwards input.
class ManBranchConfScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

class ManBranchConfSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManBranchConfSceneState)

public:
    ManBranchConfSceneState() = default;

    ManBranchConfController *controller() const { return m_controller; }
    // Expands a section and scrolls it to the top of the view.
    void showSection(ConfKind kind, int callType = 0);
    void showFunctionLimits();

protected:
    void onInitState() override;
    void build() override;
    QWidget *buildBody() override;

private:
    // A titled section whose panel shows while it is expanded.
    struct Section
    {
        QPointer<QWidget> frame;
        QPointer<QToolButton> toggle;
        QPointer<QWidget> panel;
    };
    // The source picker, "가져오기" and the save button of one section's button row.
    struct ButtonRow
    {
        QPointer<BranchPickerWidget> source;
        QPointer<QPushButton> import;
    };
    struct FeeWidgets
    {
        Section section;
        QPointer<RadioGroup> useFeeTable;
        std::array<QPointer<QLineEdit>, FeeForm::FieldCount> fields;
    };
    struct PaymentWidgets
    {
        Section section;
        QPointer<RadioGroup> state, allowOnFail, feeChangeEn, installmentEn, idpaymcomp;
        std::array<QPointer<QLineEdit>, PaymentForm::FieldCount> fields;
    };
    struct MileageWidgets
    {
        Section section;
        std::array<QPointer<QLineEdit>, MileageForm::FieldCount> fields;
        std::array<QPointer<QLabel>, MileageForm::FieldCount> units;
        std::array<QPointer<QWidget>, MileageForm::FieldCount> valueBoxes;
        std::array<QPointer<RadioGroup>, kCallTypeCount> method, methodRef;
    };

    // buildPanel makes the panel in the section's frame, after its title row.
    Section addSection(QVBoxLayout *column, const QString &title,
                       const std::function<QWidget *(QWidget *frame)> &buildPanel, std::function<void()> toggle);
    QWidget *buildTargetRow(QWidget *parent);
    QWidget *buildFunctionPanel(QWidget *parent);
    QWidget *buildMessagePanel(QWidget *parent);
    QWidget *buildFeePanel(QWidget *parent, int callType);
    QWidget *buildPaymentPanel(QWidget *parent, int callType);
    QWidget *buildMileagePanel(QWidget *parent);
    // The row of a section that follows the settings cycle.
    QWidget *buildButtonRow(QWidget *parent, ConfKind kind, const QString &saveText,
                            std::function<void()> save);
    // A number field that keeps digits (and a "." for a decimal) and shows separators when left.
    QLineEdit *numberField(QWidget *parent, const QString &hint, bool decimal,
                           std::function<void(const QString &)> store);
    RadioGroup *choiceGroup(QWidget *parent, const std::vector<std::pair<QString, int>> &choices,
                            std::function<void(int)> chosen);
    // A section's panel: its rows' grid above whatever the column gets next.
    static QWidget *newPanel(QWidget *parent, QGridLayout **grid, QVBoxLayout **column);
    // One setting row: label, control and help text.
    static void addRow(QGridLayout *grid, const QString &label, QWidget *control, const QString &help,
                       const char *labelName = "manBranchConfRowLabel", const char *helpName = "manBranchConfHelp");

    // Enter in a field: the next shown field, never a button.
    void focusNextField(QWidget *from);
    void redraw();
    // Radio choices, value fields and units of the fee, payment and mileage sections.
    void redrawChoices();
    void redrawSection(const Section &section, bool expanded);
    void fillForms(ConfKind kind);
    void focusField(ConfKind kind, int callType, int field);

    void scrollTo(const Section &section);

    ManBranchConfController *m_controller = nullptr;
    QPointer<QScrollArea> m_scroll;
    QPointer<BranchPickerWidget> m_target;
    Section m_function;
    QPointer<RadioGroup> m_allowAutoExport, m_allowSetFun;
    Section m_message;
    QPointer<QPlainTextEdit> m_welcomeMessage, m_inviteMessage;
    MileageWidgets m_mileage;
    std::array<FeeWidgets, kCallTypeCount> m_fees;
    std::array<PaymentWidgets, kCallTypeCount> m_payments;
    std::vector<ButtonRow> m_buttonRows;
    bool m_filling = false;
};

} // namespace tavlin
