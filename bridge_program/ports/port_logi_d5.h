#pragma once
// The port for Logi D5 (program type 2): Logi D2's roads over D5's paned order window.

#include "ports/port_logi_common.h"

namespace tavlin::bridge {

class CCallPortLogiD5 final : public CCallPortLogi {
public:
    CCallPortLogiD5(WindowSystem &ws, const SpeedTimings *timings);

protected:
    bool TakeNewOrderWindow(Hwnd window, Hwnd registerButton) override;
    bool TakeOrderToRead(Hwnd window, Hwnd button) override;
    int MapOrderControls(std::u16string &message) override;
    void ClickCancelButton(Hwnd window, Hwnd button) override;
    void OpenMap() override;
    void OpenMapForWrite() override;
    void ClickFinalButton(Hwnd button, std::int32_t regType) override;

private:
    // The first direct "#32770" child of the order window that holds the given label.
    Hwnd Pane(std::u16string_view labelClass, std::u16string_view label, Hwnd window = {});
    Hwnd PaneLabel(std::u16string_view labelClass, std::u16string_view label, Hwnd window = {});
};

} // namespace tavlin::bridge
