#pragma once

#include "app/model_scene_arguments.h"

#include <memory>

namespace tavlin {

struct Staff;
struct BranchInfo;

// The process-wide store: sign-in state and the few values screens share. Static members
// only, read and written on the UI thread; there is no sign-out, so nothing here is reset.
class DataHome final
{
public:
    DataHome() = delete;

    // The signed-in staff member (from the sign-in reply); empty before sign-in.
    static inline std::shared_ptr<Staff> signedInStaff;
    // Root of the signed-in member's branch tree; empty when the member has no branch.
    static inline std::shared_ptr<BranchInfo> rootBranch;
    // True from the first successful sign-in on.
    static inline bool isSignedIn = false;

    // The screen that started (or became top again) last.
    static inline SceneId selectSceneId = SceneId::home;
    // Id of a card payment taken in a call editor and not yet applied to a saved call;
    // 1 or more blocks the window's closing and every menu choice.
    static inline int pendingCardPaymentResultId = 0;

    // The call editor's premium-fee switch (mirrors the preference "premiumFeeUsing").
    static inline bool premiumFeeUsing = false;
    // Smallest card amount (won) for which installments are offered.
    static inline int installmentMinimum = 50000;
};

} // namespace tavlin
