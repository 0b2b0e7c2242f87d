#pragma once

namespace data {

// Keys of the preference store shared by the garage and the race scenes.

/// string: resource name of the player's vehicle template.
inline constexpr const char* kPlayerVehicle = "PlayerVehicle";
/// string: the player's displayed name.
inline constexpr const char* kPlayerName = "PlayerName";
/// int: laps of the next race.
inline constexpr const char* kLaps = "Laps";
/// int: number of AI opponents of the next race.
inline constexpr const char* kOpponents = "Opponents";
/// string: "Easy", "Medium" or "Hard".
inline constexpr const char* kAiDifficulty = "AiDifficulty";
/// string: the race mode's name.
inline constexpr const char* kRaceType = "RaceType";
/// The player's own race settings of a track on the track page, each + the track's name: int
/// laps, int opponents, string difficulty ("Easy", ...), string mode (a race mode's name).
inline constexpr const char* kTrackLaps = "TrackLaps";
inline constexpr const char* kTrackOpponents = "TrackOpponents";
inline constexpr const char* kTrackDifficulty = "TrackDifficulty";
inline constexpr const char* kTrackMode = "TrackMode";
/// int: the day (since 1970, UTC) the daily reward was last paid.
inline constexpr const char* kDailyRewardDay = "DailyRewardDay";
/// int: the player's own time of day for races from the track page, 0 day or 1 night.
inline constexpr const char* kDayNight = "DayNight";
/// int: 0 auto-accelerate choice, 1 touch steering, 2 tilt steering.
inline constexpr const char* kControls = "Controls";
/// int: index of the wheel set fitted to the player's vehicle.
inline constexpr const char* kSelectdRim = "SelectdRim";
/// int: the speed unit every speed is shown in, 0 mph or 1 km/h (km/h when not stored).
inline constexpr const char* kSpeedUnit = "SpeedUnit";
/// float 0..1: global audio volume.
inline constexpr const char* kMasterVolume = "MasterVolume";
/// float 0..1: the music's level under the global volume (1 when not stored).
inline constexpr const char* kMusicVolume = "MusicVolume";
/// float 0..1: every other sound's level under the global volume (1 when not stored).
inline constexpr const char* kEffectsVolume = "EffectsVolume";
/// float 0.5..2: how hard a tilt of the device steers (1 when not stored).
inline constexpr const char* kTiltSensitivity = "TiltSensitivity";
/// int: the player camera's view, -1 the chase view, else a view point of the vehicle.
inline constexpr const char* kCameraView = "CameraView";
/// string: "Touch" or "Tilt".
inline constexpr const char* kMobileControlType = "MobileControlType";
/// string: "True" switches automatic acceleration on.
inline constexpr const char* kAutoAcceleration = "AutoAcceleration";
/// int: 1 once a race has been completed.
inline constexpr const char* kTutorial = "Tutorial";
/// int: highest level index unlocked, 0..40.
inline constexpr const char* kUnlockedLevel = "unlockedlevel";
/// int: the player's currency.
inline constexpr const char* kCurrency = "Currency";
/// int: 1 once the player opened the store page from a race.
inline constexpr const char* kIsRate = "isRate";
/// string prefix, followed by the scene name: best lap of that track as time text.
inline constexpr const char* kBestTime = "BestTime";
/// float prefix, followed by the scene name: best lap of that track in seconds.
inline constexpr const char* kBestTimeFloat = "BestTimeFloat";

// Keys the garage keeps for itself.

/// int: index of the chosen vehicle.
inline constexpr const char* kSelectedVehicle = "SelectedVehicle";
/// int: graphics quality level.
inline constexpr const char* kGraphicLevel = "GraphicLevel";
/// Suffix after a vehicle's or track's name: int 1 once unlocked.
inline constexpr const char* kUnlockedSuffix = "Unlocked";
/// Prefix before a vehicle index: top speed upgrade level.
inline constexpr const char* kTopSpeed = "TopSpeed";
/// Prefix before a rim number 1..4: int 1 once bought.
inline constexpr const char* kRims = "Rims";
inline constexpr const char* kBodyColor = "BodyColor";
inline constexpr const char* kCurrentBodyColor = "CurrentBodyColor";
inline constexpr const char* kVehicleRim = "VehicleRim";
inline constexpr const char* kCurrentRim = "CurrentRim";

/// Prefixes before a vehicle index: float, upgrades bought for that stat (0.1 each).
inline constexpr const char* kAccelerationUpgrade = "Acceleration";
inline constexpr const char* kHandlingUpgrade = "Handling";
inline constexpr const char* kBrakingUpgrade = "Braking";

/// The highest level number.
inline constexpr int kLastLevel = 40;

}  // namespace data
