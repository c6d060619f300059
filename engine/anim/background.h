// Backgrounds: the drawable and solid backdrop of one stage map. A QBackground holds its
// layers (QBGLayer, each a row of textures 1024 pixels apart with placement values for the
// stage), the map's bounds and one or two line lists (VwLINELIST) from which the stage builds
// its collision worlds. Read from "%s.bg" cache streams.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/load_fault.h"
#include "engine/app/ref.h"
#include "engine/coll/vectormap.h"

class QImg;
class QStream;

// The stop every wrong sign of a background stream ends in.
inline constexpr char QBG_VERSION_MISMATCH[]
    = "背景ファイルのバージョンが一致しません。このエラーはキャッシュを消すと解決する場合があります\n";

// Line segments in file order; the stage hands them to its collision map.
class VwLINELIST {
public:
    static constexpr char SIGN_HEAD[4] = {'l', 'i', '[', '['};
    static constexpr char SIGN_FOOT[4] = {']', ']', 'l', 'i'};
    static constexpr int32_t SIGN_SIZE = 4;

    // A new list filled from the stream; null for a null stream, or when the stream holds no
    // valid list and a_fault takes the fault (without a_fault a bad list stops the program).
    static VwLINELIST* create_from_stream(QStream* a_strm, QLoadFault* a_fault = nullptr);
    bool load(QStream* a_strm, QLoadFault* a_fault = nullptr);
    void clear();
    // The first line, or null for an empty list; the lines lie one after another.
    QMapLine* first() { return m_lines.empty() ? nullptr : m_lines.data(); }
    void remove(int32_t a_index);
    int32_t count() const { return static_cast<int32_t>(m_lines.size()); }

    int32_t m_locked = 0;
    std::vector<QMapLine> m_lines;
};

class QBGLayer : public QRef {
public:
    QBGLayer() = default;
    ~QBGLayer() override;

    void reset();
    // One layer record; false when the stream ends inside it.
    bool load(QStream* a_strm);
    // Every image at (1024 x i + x, y) in the current world, in the layer's blend mode.
    void draw(float a_x, float a_y);

    int32_t m_blend = 0;
    int32_t m_repeat = 0;
    int32_t m_param0 = 0; // carried for the stage
    int32_t m_param1 = 0; // carried for the stage
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_depth = 0; // negative: the stage gives the layer its own draw layer
    float m_factor[2] = {1.0f, 1.0f};
    float m_scale = 1.0f;
    float m_paramf = 0.0f; // carried for the stage
    int32_t m_param2 = 0;
    int32_t m_param3 = 255;
    int32_t m_param4 = 255;
    std::vector<QImg*> m_images;
};

class QBackground : public QRef {
public:
    QBackground() = default;
    ~QBackground() override;

    // Empty: no layers, an empty primary list, no secondary list, bounds (-32, -32, 32, 32).
    void reset();
    void clear();
    // Reads a "%s.bg" stream. A wrong sign is handed to a_fault, or stops the program with
    // the version message when a_fault is null.
    bool load(QStream* a_strm, QLoadFault* a_fault = nullptr);

    std::vector<QBGLayer*> m_layers;
    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
    VwLINELIST* m_lines = nullptr;
    VwLINELIST* m_lines2 = nullptr;
};

// The path itself when it is absolute, else the full path against the current folder.
std::string qpath_absolute(const char* a_path);
