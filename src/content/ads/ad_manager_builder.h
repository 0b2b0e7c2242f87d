#pragma once

namespace engine {
class GameObject;
}

namespace content {

/// The ad manager's object with the game's deployment settings (ad units, banner places).
/// Every scene that can be the first one holds one; the first to start stays for the whole
/// run and the later ones remove themselves.
engine::GameObject* BuildAdManager();

}  // namespace content
