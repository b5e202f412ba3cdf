# Fails when a message of SOURCES has no translation in PO: msgcmp wants
# every message of the template present, translated and not fuzzy.
execute_process(COMMAND ${XGETTEXT} ${OPTIONS} --output=${POT} ${SOURCES} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
execute_process(COMMAND ${MSGCMP} ${PO} ${POT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PO} lacks translations of the messages above (update it from ${POT})")
endif()
