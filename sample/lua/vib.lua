-- vib.lua: pad vibrations of the player, each {strength 0..1, length in seconds}.
damage = { 0.6, 0.25 }
down = { 1.0, 0.5 }
landing = { 0.3, 0.15 }
