-- settings.lua: the game's settings table, read by name while the game runs.
-- Sample values of our own; the names are the ones the game looks up.

-- Character framework and its collision pass
PlayerAttackKnockbackCheckDist = 48.0
AttackPercentTable = { 100, 80, 60, 50, 40 }

-- Player characters
NaoNoShotTime = 20
NaoLightingPowderStandPos = { 24, -40 }
NaoLightingPowderLookingUpPos = { 8, -64 }
NaoLightingPowderCrouchPos = { 24, -20 }
RieLightingPowderStandPos = { 22, -38 }
RieLightingPowderLookingUpPos = { 6, -62 }
RieLightingPowderCrouchPos = { 22, -18 }
PlayerDamageRect_Jump = { -20, -120, 20, -16 }
PlayerDamageRect_Stand = { -20, -140, 20, 0 }
PlayerDamageRect_Crouch = { -24, -84, 24, 0 }
PlayerBouncePermissibleSinRange = 0.5
PlayerBounceSpeedX = 3.0
PlayerBounceSpeedY = -6.0
PlayerSlidingPermissibleSinRange = 0.25
PlayerJumpAttackMinHeight = 16

-- Enemies
PlayerAttackKnockbackInitSpeed = 4.0
EnemyAttackKnockbackTime = 12
EnemyAttackKnockbackDist = 24.0
EnemyAttackKnockbackRestoreTime = 8

-- HUD, items and effects
GaugeShadowOffset = { 2, 2 }
GaugeShadowAlpha = 128
GoSignRightArrowPos = { 560, 200 }
GoSignRightPadPos = { 500, 236 }
GoSignRightGoPos = { 560, 160 }
GoSignLeftArrowPos = { 80, 200 }
GoSignLeftPadPos = { 20, 236 }
GoSignLeftGoPos = { 80, 160 }
GoSignBlinkAlphaMin = 64
GoSignBlinkAlphaMax = 255
GoSignBlinkAlphaCycle = 40
GoSignLimitDistance = 320
GoSignIndicatorInterval = 90
GoSignRingBlinkAlphaMin = 32
GoSignRingBlinkAlphaMax = 192
JumpSignJumpPos = { 320, 120 }
JumpSignArrowPos = { 320, 160 }
JumpSignPadPos = { 260, 200 }
JumpSignBlinkAlphaMin = 64
JumpSignBlinkAlphaMax = 255
JumpSignBlinkAlphaCycle = 40
JumpSignIndicatorInterval = 90
JumpSignRingBlinkAlphaMin = 32
JumpSignRingBlinkAlphaMax = 192
-- The blinking rings over the pad picture's buttons, one place per pad picture (game flag 19,
-- 0..2).
GoSignRightRingPos_Pad0 = { 580, 244 }
GoSignRightRingPos_Pad1 = { 564, 246 }
GoSignRightRingPos_Pad2 = { 544, 248 }
GoSignLeftRingPos_Pad0 = { 100, 244 }
GoSignLeftRingPos_Pad1 = { 84, 246 }
GoSignLeftRingPos_Pad2 = { 64, 248 }
JumpSignRingPos1_Pad0 = { 340, 208 }
JumpSignRingPos1_Pad1 = { 324, 210 }
JumpSignRingPos1_Pad2 = { 304, 212 }
JumpSignRingPos2_Pad0 = { 276, 208 }
JumpSignRingPos2_Pad1 = { 280, 210 }
JumpSignRingPos2_Pad2 = { 284, 212 }
DownloadingRingEffectTime = 30
DownloadingRingEffectAlphaStart = 255
DownloadingRingEffectAlphaEnd = 0
DownloadingRingEffectScalingStart = 0.5
DownloadingRingEffectScalingEnd = 2.0
RaderOutsideRingCycle = 60
RaderOutsideRingScalingStart = 0.5
RaderOutsideRingScalingEnd = 1.5
RaderOutsideRingAlphaStart = 200
RaderOutsideRingAlphaEnd = 0

-- Mana particles, one set per kind letter: 0 and 1 in stages, T title, P pause, F bosses.
for _, kind in ipairs({ "0", "1", "T", "P", "F" }) do
  _G["ManaEffectScrollRateMin_" .. kind] = 0.2
  _G["ManaEffectScrollRateMax_" .. kind] = 1.0
  _G["ManaEffectBrightnessMin_" .. kind] = 96
  _G["ManaEffectBrightnessMax_" .. kind] = 255
  _G["ManaEffectScaling_" .. kind] = 0.5
  _G["ManaEffectPosMaxY_" .. kind] = 400
  _G["ManaEffectBaseSpeedX_" .. kind] = -0.5
  _G["ManaEffectBaseSpeedY_" .. kind] = -1.0
  _G["ManaEffectMotionRangeMin_" .. kind] = 2.0
  _G["ManaEffectMotionRangeMax_" .. kind] = 8.0
  _G["ManaEffectMotionParamMin_" .. kind] = 0.02
  _G["ManaEffectMotionParamMax_" .. kind] = 0.08
  _G["ManaEffectLifeTime_" .. kind] = 240
  _G["ManaEffectFadeInTime_" .. kind] = 20
  _G["ManaEffectFadeOutTime_" .. kind] = 30
end

ShadowMode = 1
ShadowAlphaMax = 128
ShadowAlphaMin = 32
ShadowDistMax = 200
ShadowWidth = 48
ShadowHeight = 12

-- Stage
SeptumAnimationInterval = 4
SeptumAnimationFadeOutTime = 30
SeptumEnemyCounterAnimationTime = 20
SeptumEnemyCounterBlinkTime = 10
SeptumFlashInTime = 8
SeptumFlashOutTime = 16
SeptumBlinkCycle = 60
SeptumBlinkAlphaMin = 64
SeptumBlinkAlphaMax = 255

-- Bosses (the walls' heat keys "Stage2Boss_Thermo*" are below, after the coming-soon keys)
FolmyneHP = 3000
-- Izuminus's life: Nao's shots at its core take about two thirds of it in one cycle of the fight.
IzuminusHP = 1500

-- Title and menus
-- The menus' origins (the first row's top-left) and their headings' x from the origin: each
-- heading stands left of the rows, on the first row's line.
TitleMenuRootPos = { 256, 288 }
TitleMenuStageSelPos = { 224, 200 }
TitleMenuOptionPos = { 224, 200 }
TitleMenuPadSelPos = { 224, 180 }
TitleMenuSubjectOptionX = -200
TitleMenuSubjectCharaSelX = -200
TitleMenuSubjectStageSelectX = -200
TitleMenuSubjectPadConfigX = -200
TitleMenuSubjectEquipX = -200
-- Frames of one full pulse of the menu cursor's glow.
TitleMenuCursorBlinkInterval = 40
-- The coming-soon screen: the decorations' speeds and x, the film's speed in pixels a frame
-- (negative scrolls it up; a positive one would carry it down out of view) and the seconds before
-- the screen leaves by itself.
AdvertiseCoreYSpeed_Front = 1.5
AdvertiseCoreYSpeed_Back = 0.75
AdvertiseCodeX = 32
AdvertiseFilmScrollSpeed = -2.0
AdvertiseTiemoutSec = 10
-- The heat of the Izuminus cell wall and of Setsu's mini walls: A and B are not used; C the cells'
-- heat colour fading a frame, D the growth of a hit's heat ring in pixels a frame, E a wall's
-- cooling a frame while it stands and F the heat a point of damage adds. The cell wall breaks at
-- 255 (six of Nao's standard shots, 10 each), a mini wall at 50 (two shots) or, raised for the
-- second phase, at 200 (five shots).
Stage2Boss_ThermoA = 0.0
Stage2Boss_ThermoB = 0.0
Stage2Boss_ThermoC = 4.0
Stage2Boss_ThermoD = 4.0
Stage2Boss_ThermoE = 0.2
Stage2Boss_ThermoF = 5.0
