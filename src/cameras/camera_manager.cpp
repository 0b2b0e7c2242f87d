#include "cameras/camera_manager.h"

#include <algorithm>

#include "cameras/player_camera.h"
#include "race/race_manager.h"

namespace cameras {

using namespace engine;

void CameraManager::Awake() {
    instance = this;
    CreateAudioListener();
    AddCamerasToCameraList();
}

void CameraManager::OnDestroy() {
    if (instance.Get() == this) instance = nullptr;
}

void CameraManager::CreateAudioListener() {
    GameObject* holder = GameObject::Create("AudioListener");
    AudioListener* own = holder->AddComponent<AudioListener>();
    audioListener = own;
    // Cameras often come with a listener of their own; two ears would make every sound jump
    // between them, so only ours stays. Inactive ones go too, or they would return when shown.
    for (AudioListener* other : FindObjectsOfType<AudioListener>(true))
        if (other != own) Destroy(other);
}

void CameraManager::AddCamerasToCameraList() {
    for (const Ref<Camera>& camera : {startingGridCamera, playerCamera, cinematicCamera}) {
        if (!camera) continue;
        if (std::find(cameraList.begin(), cameraList.end(), camera) == cameraList.end())
            cameraList.push_back(camera);
    }
}

void CameraManager::Activate(Camera* chosen) {
    // An absent camera leaves the current view and the listener where they are.
    if (!chosen) return;
    for (const Ref<Camera>& entry : cameraList) {
        Camera* camera = entry.Get();
        if (!camera) continue;
        if (camera == chosen) {
            camera->SetEnabled(true);
            SetAudioListerParent(camera->transform());
        } else {
            camera->SetEnabled(false);
        }
    }
}

void CameraManager::ActivateStartingGridCamera() {
    Activate(startingGridCamera.Get());
}

void CameraManager::ActivatePlayerCamera() {
    Activate(playerCamera.Get());
}

void CameraManager::ActivateCinematicCamera() {
    Activate(cinematicCamera.Get());
}

void CameraManager::SetAudioListerParent(Transform* t) {
    AudioListener* listener = audioListener.Get();
    if (!listener || !t) return;
    Transform* ear = listener->transform();
    ear->SetParent(t, false);
    ear->SetLocalPosition(Vec3::zero);
    ear->SetLocalRotation(Quat::identity);
}

void CameraManager::Update() {
    Camera* minimap = minimapCamera.Get();
    race::RaceManager* race = race::RaceManager::instance.Get();
    if (!minimap || !race) return;
    // The map is only of use while racing: not on the grid, in the pause menu, on the results
    // or during a replay.
    const bool racing = race->_raceState == race::RaceManager::RaceState::Racing;
    if (minimap->enabled() != racing) minimap->SetEnabled(racing);
}

void CameraManager::SwicthBetweenReplayCameras() {
    Camera* cinematic = cinematicCamera.Get();
    Camera* player = playerCamera.Get();
    if (cinematic && cinematic->enabled()) {
        ActivatePlayerCamera();
        return;
    }
    if (player && player->enabled())
        if (auto* view = player->GetComponent<PlayerCamera>()) view->SwitchCameras();
}

}  // namespace cameras
