# Fails, naming each file, when the commands that build Velmora3 from scratch do not make a file
# the program loads or starts from its own folder.
execute_process(COMMAND ${NINJA} -C ${BUILD_FOLDER} -t commands Velmora3
  OUTPUT_VARIABLE commands ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ninja could not list the program's build: ${errors}")
endif()
set(missing)
foreach(file
    bin/RestartAgent
    bin/libPicPack.so
    bin/libAvcPack.so
    bin/libPicRead.so
    bin/libWebling.so
    bin/Language/locale/de/LC_MESSAGES/JXS.mo
    bin/Help/user_guide_en.html
    bin/jxs.ini)
  string(FIND "${commands}" "${file}" at)
  if(at EQUAL -1)
    list(APPEND missing ${file})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "building Velmora3 does not build: ${missing}")
endif()
