// The intermission scene for a text file "intermission<n>.txt". Until the screen is built it
// holds the file name, draws nothing and stays current.
#pragma once

#include <string>

#include "game/core/scene.h"

class tslCIntermission : public tslCScene {
public:
    explicit tslCIntermission(const char* a_file)
        : m_file(a_file ? a_file : "")
    {
    }
    ~tslCIntermission() override = default;
    tslCScene* Step() override { return this; }
    void Draw() override {}
    void Start() override {}
    void End() override {}
    void OnDisplayChange() override {}

    std::string m_file;
};
