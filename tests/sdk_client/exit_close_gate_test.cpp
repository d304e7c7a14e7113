// A lost connection while the exit runs: kept, handled once when the exit is cancelled, dropped
// when it goes on; never waited for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/sdk_client/exit_close_gate.h"

namespace velmora::testing {
namespace {

TEST(ExitCloseGateTest, ACloseDuringTheExitIsHandledOnlyWhenTheExitIsCancelled) {
  // Each step and, for a close or a cancel, whether the window handles the close then.
  enum Action { kBegin, kClose, kCancel, kConfirm };
  struct Step {
    Action action;
    bool handled = false;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"no exit", {{kClose, true}}},
      {"cancelled", {{kBegin}, {kClose, false}, {kCancel, true}, {kClose, true}}},
      {"two closes, one reaction", {{kBegin}, {kClose, false}, {kClose, false}, {kCancel, true}}},
      {"cancelled without a close", {{kBegin}, {kCancel, false}, {kClose, true}}},
      {"confirmed", {{kBegin}, {kClose, false}, {kConfirm}, {kClose, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::ExitCloseGate gate;
    for (const Step& step : c.steps) {
      switch (step.action) {
        case kBegin:
          gate.BeginExit();
          break;
        case kClose:
          EXPECT_EQ(gate.OnConnectClose(), step.handled);
          break;
        case kCancel:
          EXPECT_EQ(gate.CancelExit(), step.handled);
          break;
        case kConfirm:
          gate.ConfirmExit();
          break;
      }
    }
  }
}

}  // namespace
}  // namespace velmora::testing
