// The text a card reader types, as the swipe window hands it over.
#include "patients/swipe/SwipeCard.h"
#include "tests/fuzz/FuzzSupport.h"

CV_FUZZ_TARGET(swipe)
{
    fuzz::Start();
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    SwipedCard card;
    int picture = 0;
    if (ReadCardText(text, card, QDate(2026, 12, 20), picture) == CardReading::Accepted) {
        (void)CardDateText(card.BirthDate);
        (void)CardDateText(card.ExpiryDate);
        (void)CardHealthNumberText(card.HealthNum);
        (void)CardNameText(card);
    }
}
