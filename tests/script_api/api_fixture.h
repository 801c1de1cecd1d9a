// A script host whose states carry the script functions.
#pragma once

#include "scenario/Script.h"
#include "scenario/state/ScriptVariables.h"
#include "script_api/ScriptAPI.h"
#include "tests/script/script_fixture.h"

namespace script_test {

class ApiHost : public ScriptHost {
 protected:
  ApiHost() { api_opener_ = &OpenScriptAPI; }
  // The script functions keep the scenario's variables: they end with the host.
  void TearDown() override {
    Script::Shutdown();
    Script::InitGlobalVar();
    ScriptHost::TearDown();
  }
};

}  // namespace script_test
