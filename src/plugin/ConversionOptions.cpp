/*
 * Passes the PDF/A and encryption choices to the facade, stopping at the first failure.
 */
#include "plugin/ConversionOptions.h"

#include "plugin/OrvalisPdfEngine.h"
#include "util/StringUtil.h"

bool ConversionOptions::apply(OrvalisPdfEngine& facade) const {
    if (wantsPdfA()) {
        facade.setPdfA();
        if (facade.setOutputIntentProfile(utf8ToWide(profile)) != 0)
            return false;
    }
    if (wantsEncryption()) {
        // A refusal here leaves encryption unset, while PDF/A settings already made are not
        // undone.
        if (facade.setPermissions(printLevel, changesLevel, copy, accessibility) != 0)
            return false;
        if (facade.setEncryption(method, userPassword, ownerPassword) != 0)
            return false;
    }
    return true;
}
