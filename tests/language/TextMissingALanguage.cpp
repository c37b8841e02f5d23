// A text with its English form only, which the build must refuse.
#include "app/texts/Texts.h"

inline constexpr Text OnlyInEnglish{"Only in English"};
