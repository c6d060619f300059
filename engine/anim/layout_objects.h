// Frame players of layered animations stand in a text layout's flow as inline objects (an icon
// in a message, say): the layout asks them for their width, steps them and draws them.
#pragma once

// Makes the text layout treat its inline objects as QEdgePlayer frame players. Called once at
// start-up, before any layout holds an object.
void qanim_register_layout_objects();
