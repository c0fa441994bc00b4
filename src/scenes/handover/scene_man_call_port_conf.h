#pragma once

#include "app/screen_base/scene_common.h"
#include "core/handover/man_call_port_conf_controller.h"

#include <QPointer>

#include <vector>

class QLayout;
class QWidget;

namespace tavlin {

class PhoneField;
class RadioGroup;

// The route "/ManCallPortConf".
class ManCallPortConfScene final : public MyScene
{
public:
    using MyScene::MyScene;
    MySceneState *createState() const override;
};

// The hand-over settings: speed, take-in per program, one hand-over card per order-taking
// branch. The settings and their rules are ManCallPortConfController's; this class draws
// them and forwards the edits. The focus starts in the first card's Logi DID field; Enter in
// a DID field stores it and moves to the next DID field.
class ManCallPortConfSceneState final : public MySceneState
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManCallPortConfSceneState)

public:
    ManCallPortConfSceneState() = default;
    ManCallPortConfController *controller() const { return m_controller; }

protected:
    void build() override;
    QWidget *buildBody() override;

private:
    QWidget *buildSpeedBox(QWidget *parent);
    QWidget *buildImportBox(QWidget *parent);
    QWidget *buildExportBox(QWidget *parent);
    QWidget *makeCard(QWidget *parent, const BranchInfoPtr &branch);
    RadioGroup *choiceGroup(QWidget *parent, QLayout *row, const std::vector<std::pair<QString, int>> &choices,
                            std::function<void(int)> chosen);
    void redraw();

    QPointer<ManCallPortConfController> m_controller;
    QPointer<RadioGroup> m_speed;
    struct ImportRow
    {
        CallPortProgram program;
        QPointer<RadioGroup> use;
    };
    std::vector<ImportRow> m_importRows;
    struct CardRow
    {
        int idbranch;
        CallPortProgram program;
        QPointer<RadioGroup> use;
        QPointer<PhoneField> did;
        QPointer<RadioGroup> regType;
    };
    std::vector<CardRow> m_cardRows;
};

} // namespace tavlin
