/*
 * Turns a screen id into readable text: a switch picks the bare name and a single return joins it
 * to the prefix, so SceneId::home comes out as "SceneId.home". It keeps no state, so calls need no
 * particular order.
 */
#include "core/screen_base/model_scene_arguments.h"

namespace tavlin {

QString sceneIdText(SceneId id)
{
    // This points at string literals, which last for the whole run, so the pointer is still valid
    // after the switch.
    const char *name = "none";
    switch (id) {
    case SceneId::none:
        name = "none";
        break;
    case SceneId::home:
        name = "home";
        break;
    case SceneId::callList:
        name = "callList";
        break;
    case SceneId::autoExport:
        name = "autoExport";
        break;
    case SceneId::manCallPortConf:
        name = "manCallPortConf";
        break;
    case SceneId::manBranchConf:
        name = "manBranchConf";
        break;
    case SceneId::manFcm:
        name = "manFcm";
        break;
    case SceneId::manNotice:
        name = "manNotice";
        break;
    case SceneId::manMileage:
        name = "manMileage";
        break;
    case SceneId::manReferral:
        name = "manReferral";
        break;
    case SceneId::manStaff:
        name = "manStaff";
        break;
    case SceneId::myInfo:
        name = "myInfo";
        break;
    case SceneId::manDriver:
        name = "manDriver";
        break;
    case SceneId::manCustomer:
        name = "manCustomer";
        break;
    case SceneId::suggestion:
        name = "suggestion";
        break;
    case SceneId::manAppService:
        name = "manAppService";
        break;
    }
    // QLatin1String wraps the literal without copying it; the concatenation builds a QString that
    // owns its characters. Names added above must stay within Latin-1.
    return QStringLiteral("SceneId.") + QLatin1String(name);
}

} // namespace tavlin
