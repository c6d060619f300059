-- nao.lua: Nao's tuning. Lengths are in world units (she is drawn at twice the animation's
-- size and stands about 150 units tall), speeds in units per frame, times in frames.

-- Invincibility after getting up from a down.
DOWN_MUTEKI_TIME = 90
-- Her gun arm: frames it stays raised after a shot, and the delay before it lowers.
ARM_TIMER = 40
ARM_DELAY = 8
-- A slide ends once the horizontal speed falls below this.
SLIDING_MINSPEED = 2.0
-- Gravity; the lighter one applies while the jump button is held and during a high jump's rise.
ACCEL_GRAV_Y = 0.6
ACCEL_GRAV2_Y = 0.35
MAX_FALL_SPEED_Y = 14.0
JUMP_SPEED_Y_UP = -18.0
-- Air control in jumps, and during a high jump's rise.
jx0 = 0.8
jx1 = 0.5
-- Frames the fire button is held before a gun starts charging.
START_CHARGE_TIME = 20
-- Damage flights and the fall at death.
DAMAGE_VX = 4.0
DAMAGE_VY = -6.0
DEAD_VX = 3.0
DEAD_VY = -8.0
MIN_SLIDING_TIME = 12
-- Sideways shake of the damage motions.
DAMAGE_WAVE_X = 3
PLAYER_HP = 100
-- The mana store: its size, the wait after use, the gains per frame (quick after running
-- empty) and the wait after running empty.
PLAYER_MANA = 1000
PLAYER_MAX_CHARGE = 100
PLAYER_MANA_DELAY = 30
PLAYER_MANA_GAIN = 4
PLAYER_MANA_GAIN_QUICK = 10
PLAYER_CHARGE_SPEED = 2
PLAYER_NO_RECOVERY_TIME = 60
-- Scale range of a gun's charge effect.
MUZZLE_EFF_MINSCALING = 0.5
MUZZLE_EFF_MAXSCALING = 1.5
-- Strongest screen darkening of the formatter gun.
SCREEN_BLACK_MAXALPHA = 160
KNOCKBACK_MAX_TIME = 20
HIT_WAIT = 4
SHOT_RECOIL_SPEED_MIN = 1.0
SHOT_RECOIL_SPEED_MAX = 3.0
SHOT_RECOIL_FRICTION = 0.2
ENEMY_KNOCKBACK_SPEED = 4.0
DAMAGE_KNOCKBACK_SPEED_MIN = 2.0
DAMAGE_KNOCKBACK_SPEED_MAX = 6.0
DAMAGE_KNOCKBACK_FRICTION = 0.3
DAMAGE_KNOCKBACK_TIME_MAX = 20
-- A damage flight switches to the thrown motion after this many frames.
DAMAGE_CHANGE_ANI_TIME = 12
-- Frames lying down before getting up, and the invincibility after it.
DAMAGE_RECOVERY_TIME = 40
DAMAGE_MUTEKI_TIME = 120
-- The combo window of the damage accounting and the combo damage that forces a down.
DAMAGE_TIME = 60
DAMAGE_DOWN_VAL = 30
-- Camera shake of a hard landing.
FallQuakeX = 0
FallQuakeY = 6
FallQuakeTime = 12
-- Camera shake and effect height when a high jump hits a ceiling.
HitHeadQuakeX = 2
HitHeadQuakeY = 4
HitHeadQuakeTime = 10
HitHeadEffectY = -150
-- A roll or slide off an edge.
RollingFallSpeedX = 4.0
RollingFallSpeedY = -2.0
-- Vertical speed after a ceiling hit.
HitHeadSpeedY = 2.0
-- Characters one attack may hit.
MAX_ATTACKABLE_TARGETS = 4
