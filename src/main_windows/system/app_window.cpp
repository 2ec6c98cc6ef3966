#include "main_windows/system/app_window.h"

namespace qm::shell {

AppWindow& app() {
    static auto* a = new AppWindow;
    return *a;
}

}  // namespace qm::shell
