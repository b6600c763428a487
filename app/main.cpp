#include <memory>
#include <string>
#include "app/inside.h"
#include "app/quorvex.h"
#include "platform/settings.h"

// Arguments are ignored: the demo has no settings on its command line.
// QUORVEX_VIEW=NAME shows a view of each frame (render/views.h) in place
// of the lit picture; the demo runs as ever.
int main() {
    const std::string name = platform::text_setting("QUORVEX_VIEW");
    quorvex::view_kind kind{};
    std::unique_ptr<app::inside_look> look;
    if (!name.empty() && !quorvex::view_from_name(name, kind)) {
        platform::refuse_setting("QUORVEX_VIEW", name, " is not a view (" + quorvex::view_names() + ")");
    } else if (!name.empty()) {
        look = std::make_unique<app::inside_look>();
        look->showing_view = true;
        look->view = kind;
        app::looking = look.get();
    }
    return app::quorvex_main();
}
