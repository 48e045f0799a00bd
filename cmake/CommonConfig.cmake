# Warnings and Qt defines shared by every target of the project.
add_library(reelbook_common INTERFACE)
# One include root: every include names its folder, "store/FilmOperations.h".
target_include_directories(reelbook_common INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(reelbook_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(reelbook_common INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_FOREACH)

if(REELBOOK_WERROR)
  target_compile_options(reelbook_common INTERFACE -Werror)
endif()

if(REELBOOK_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_compile_options(reelbook_common INTERFACE ${_san})
  target_link_options(reelbook_common INTERFACE ${_san})
endif()
