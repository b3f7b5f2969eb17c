# Compiles one locale into LOCALE_DIR/<LOCALE>.<CHARMAP>, to be used through LOCPATH.
# Run with -DLOCALE_DIR=... -DLOCALE=de_DE -DCHARMAP=UTF-8 -P make_locale.cmake.
find_program(LOCALEDEF localedef)
if(NOT LOCALEDEF)
  message(FATAL_ERROR "localedef not found; it comes with the C library's locale tools")
endif()
if(NOT EXISTS /usr/share/i18n/locales/${LOCALE})
  message(FATAL_ERROR "no locale source /usr/share/i18n/locales/${LOCALE}; install the package locales")
endif()
file(MAKE_DIRECTORY ${LOCALE_DIR})
execute_process(COMMAND ${LOCALEDEF} -i ${LOCALE} -f ${CHARMAP} ${LOCALE_DIR}/${LOCALE}.${CHARMAP}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "localedef could not build ${LOCALE}.${CHARMAP} (exit ${result})")
endif()
