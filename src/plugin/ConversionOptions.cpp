#include "plugin/ConversionOptions.h"

#include "platform/NumberParse.h"
#include "plugin/HostReports.h"
#include "plugin/OrvalisPdfEngine.h"
#include "util/StringUtil.h"

const char* ConversionOptions::readSecure(lua_State* L) {
    std::vector<std::string> list;
    if (!readStringTable(L, list))
        return "no security params";
    if (list.size() != 8 || list[0] != "secure")
        return "invalid security parameters";
    secure = std::move(list);
    return nullptr;
}

const char* ConversionOptions::readPdfa(lua_State* L) {
    std::vector<std::string> list;
    if (!readStringTable(L, list))
        return "no pdfa params";
    if (list.size() != 2 || list[0] != "pdfa")
        return malformedPdfa;
    pdfa = std::move(list);
    return nullptr;
}

bool ConversionOptions::apply(OrvalisPdfEngine& facade) const {
    if (wantsPdfA()) {
        facade.setPdfA();
        if (facade.setOutputIntentProfile(utf8ToWide(profile())) != 0)
            return false;
    }
    if (wantsEncryption()) {
        if (facade.setPermissions(parseInt(secure[4].c_str()), parseInt(secure[5].c_str()),
                                  secure[6] == "1", secure[7] == "1") != 0)
            return false;
        if (facade.setEncryption(secure[1], secure[2], secure[3]) != 0)
            return false;
    }
    return true;
}
