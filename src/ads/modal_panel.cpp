#include "ads/modal_panel.h"

namespace ads {

bool ModalPanel::AnyOpen() {
    for (ModalPanel* panel : engine::FindObjectsOfType<ModalPanel>())
        if (panel->gameObject()->activeInHierarchy()) return true;
    return false;
}

}  // namespace ads
