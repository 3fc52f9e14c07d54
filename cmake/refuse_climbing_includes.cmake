# Stops the build where a source of a layer includes a file by a quoted path that
# climbs out of its folder ("../"): such a path is found beside the including file,
# before the layer's include root, and so would pass by the stand-ins that keep
# each layer to the layers below it. Includes are written from the repository's
# root ("core/logic/url.h").
#   cmake -DLAYER=NAME -DSTAMP=FILE -DLIST=FILE -P refuse_climbing_includes.cmake
#   LIST holds the sources and headers, separated by ";".
file(READ ${LIST} SOURCES)
foreach(source IN LISTS SOURCES)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\.[/\\\\]")
  foreach(line IN LISTS lines)
    message(FATAL_ERROR "${LAYER} may not climb out of its folder: ${source}: ${line}")
  endforeach()
endforeach()
file(TOUCH ${STAMP})
