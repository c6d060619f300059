-- sound.lua: the sound table. Each "@name" the game plays is a global here naming its file;
-- BGMTable lists the music by tag with where it starts and how it loops (seconds).

-- Menus
menu_ok = "se/menu_ok.ogg"
menu_cancel = "se/menu_cancel.ogg"
menu_cursor = "se/menu_cursor.ogg"
title_se = "se/menu_ok.ogg"
-- The stage-clear jingle, by the player character
stageclear_rie = "bgm/jingle.ogg"
stageclear_nao = "bgm/jingle.ogg"

-- Play
change_weapon = "se/change_weapon.ogg"
shot_attack = "se/shot.ogg"
shot_hitmap = "se/hit.ogg"
enemy_shot_hitmap = "se/hit.ogg"
enemy_dead_S = "se/down.ogg"
nao_jump = "se/jump.ogg"
nao_highjump = "se/jump.ogg"
nao_damage0 = "se/damage.ogg"
nao_damage1 = "se/damage.ogg"
nao_damage2 = "se/damage2.ogg"
nao_damage3 = "se/damage3.ogg"
nao_dead = "se/down.ogg"
nao_down = "se/down.ogg"
boss_dead = "se/down.ogg"
gameover = "se/down.ogg"
enemy_noise = "se/stream.ogg"
-- Bosses
SeFolmyneLightning = "se/hit.ogg"
SeFolmyneFloating = "se/stream.ogg"
SeIzuminusRotateRing = "se/jump.ogg"
SeIzuminusBeam = "se/hit.ogg"
SeIzuminusBreak = "se/down.ogg"
SeFolmyneTossin = "se/jump.ogg"
SeStellarClocksIdle = "se/clocks_idle.ogg"
SeStellarClocksChop = "se/hit.ogg"
SeStellarClocksAttack = "se/shot.ogg"
SeStellarClocksWork = "se/change_weapon.ogg"
SeStellarClocksLounchCog = "se/shot.ogg"
SeStellarClocksRotate = "se/stream.ogg"
SeStellarClocksDestroyArm = "se/down.ogg"
SeStellarClocksDestroyCog = "se/damage.ogg"
SeIzuminusStartAction = "se/stream.ogg"
SeIzuminusFree = "se/change_weapon.ogg"
SeSetsuSlash = "se/shot.ogg"
SeSetsuCast = "se/stream.ogg"
SeSetsunokaBlocks = "se/down.ogg"

BGMTable = {
  { Tag = "title", File = "bgm/title.ogg", Offset = 0.0, LoopStart = 2.0, LoopEnd = 0.0, LoopCount = -1 },
  { Tag = "stage1", File = "bgm/stage.ogg", Offset = 0.0, LoopStart = 0.0, LoopEnd = 0.0, LoopCount = -1 },
  { Tag = "boss", File = "bgm/boss.ogg", Offset = 0.0, LoopStart = 1.0, LoopEnd = 3.0, LoopCount = -1 },
  { Tag = "stageclear", File = "bgm/jingle.ogg", Offset = 0.0, LoopStart = 0.0, LoopEnd = 0.0, LoopCount = 0 },
}
