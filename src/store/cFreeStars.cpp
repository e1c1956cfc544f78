#include "cFreeStars.h"

#include "Conversions.h"
#include "iXML.h"
#include "system/cXmlHolder.h"

int cFreeStars::rewardSubscription()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return 0;
    Engine::iXML::ChildList offers;
    document->getChildren("offer", offers);
    for (const Engine::iXML* offer : offers) {
        Engine::cString name;
        name << offer->getAttribute("name");
        if (name != "subscribe")
            continue;
        int stars = 0;
        stars << offer->getAttribute("stars");
        return stars > 0 ? stars : 0;
    }
    return 0;
}
