#include "tests/skin/skin_test_dialog.h"

#include "skin/CQZButton.h"

namespace skin_test {

int SkinTestDialog::DoEvent(int event_code, CQZin* element) {
  auto* button = dynamic_cast<CQZButton*>(element);
  calls.push_back({"DoEvent", event_code, element, button ? button->m_bLongPressFired : 0});
  // The main window reads and clears the long-press flag.
  if (button)
    button->m_bLongPressFired = 0;
  return 0;
}

}  // namespace skin_test
