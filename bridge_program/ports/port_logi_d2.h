#pragma once
// The port for Logi D2 (program type 1).

#include "ports/port_logi_common.h"

namespace tavlin::bridge {

class CCallPortLogiD2 final : public CCallPortLogi {
public:
    CCallPortLogiD2(WindowSystem &ws, const SpeedTimings *timings);

    static constexpr WParam kMapCommand = 3826; // the order window's command that opens "지도보기"

protected:
    bool TakeNewOrderWindow(Hwnd window, Hwnd registerButton) override;
    bool TakeOrderToRead(Hwnd window, Hwnd button) override;
    int MapOrderControls(std::u16string &message) override;
    void ClickCancelButton(Hwnd window, Hwnd button) override;
    void OpenMap() override;
    void ClickFinalButton(Hwnd button, std::int32_t regType) override;
};

} // namespace tavlin::bridge
