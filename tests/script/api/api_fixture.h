// A script host whose states carry the script functions.
#pragma once

#include "script/api/ScriptAPI.h"
#include "tests/script/script_fixture.h"

namespace script_test {

class ApiHost : public ScriptHost {
 protected:
  ApiHost() { api_opener_ = &OpenScriptAPI; }
};

}  // namespace script_test
