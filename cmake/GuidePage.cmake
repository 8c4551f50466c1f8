# One page of the user's guide: its Markdown source (cmark-gfm with tables)
# in the page template. A heading written "## Text {#name}" gets the anchor
# name, so other pages can link to it. Its first line, "# Title", names the page.
#   cmake -DCMARK=cmark-gfm -DSOURCE=page.md -DTEMPLATE=page.html -DOUTPUT=page.html -P GuidePage.cmake
execute_process(COMMAND ${CMARK} --extension table ${SOURCE}
                OUTPUT_VARIABLE body RESULT_VARIABLE result ERROR_VARIABLE problem)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${SOURCE}: ${problem}")
endif()
string(REGEX REPLACE "<h([1-6])>([^<]*) {#([a-z0-9-]+)}</h[1-6]>" "<h\\1 id=\"\\3\">\\2</h\\1>" body "${body}")
file(STRINGS ${SOURCE} first LIMIT_COUNT 1)
string(REGEX REPLACE "^# +" "" title "${first}")
file(READ ${TEMPLATE} page)
string(REPLACE "@TITLE@" "${title}" page "${page}")
string(REPLACE "@BODY@" "${body}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
