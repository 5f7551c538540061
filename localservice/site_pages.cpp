// The few pages of the web site that the program opens in a browser: the
// terms, the privacy notice and the data processing agreement. Placeholders
// of the demo, in Dutch like the real site.
#include "router.h"
#include "site_area.h"

namespace localservice {

namespace {

httpkit::Response htmlPage(const char* title, const char* text) {
    const QByteArray html =
        QByteArray("<!doctype html><html lang=\"nl\"><head><meta charset=\"utf-8\"><title>") + title +
        " · Kwantel</title></head><body style=\"font-family:sans-serif;max-width:40em;"
        "margin:3em auto;color:#123\"><h1>" +
        title + "</h1><p>" + text + "</p><p><em>Demo-omgeving met fictieve gegevens.</em></p></body></html>";
    return httpkit::Response::bytes(html, "text/html; charset=utf-8");
}

} // namespace

void SiteArea::addRoutes(Router& router) {
    router.page("/terms", [](Call&) {
        return htmlPage("Voorwaarden",
                        "De algemene voorwaarden van Kwantel gelden voor elk gebruik van de app.");
    });
    router.page("/privacy", [](Call&) {
        return htmlPage("Privacy", "Kwantel verwerkt alleen de gegevens die nodig zijn voor uw boekhouding.");
    });
    router.page("/verwerkersovereenkomst", [](Call&) {
        return htmlPage(
            "Verwerkersovereenkomst",
            "Deze overeenkomst regelt hoe Kwantel persoonsgegevens verwerkt namens uw onderneming.");
    });
}

} // namespace localservice
