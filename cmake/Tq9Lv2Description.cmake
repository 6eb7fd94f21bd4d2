# Adds to the LV2 plug-in's description what the framework's generator has no
# setting for: the plug-in's class beside lv2:Plugin, by which hosts file it.
# Runs after the generator, which writes dsp.ttl afresh at every link; the
# addition is one statement in full IRIs at the end, so it reads the same
# whatever the generator wrote before it, and running twice adds it once.
#   cmake -D TTL=<bundle>/dsp.ttl -D URI=<plug-in URI> -D CLASS=<class IRI> -P Tq9Lv2Description.cmake
foreach (variable TTL URI CLASS)
    if (NOT ${variable})
        message (FATAL_ERROR "Tq9Lv2Description.cmake needs -D ${variable}=...")
    endif()
endforeach()

file (READ "${TTL}" description)
string (FIND "${description}" "<${URI}>" subject)
if (subject EQUAL -1)
    message (FATAL_ERROR "${TTL} does not describe <${URI}>")
endif()

set (marker "# The class, added by Tq9Lv2Description.cmake.")
string (FIND "${description}" "${marker}" previous)
if (NOT previous EQUAL -1)
    string (SUBSTRING "${description}" 0 ${previous} description)
endif()

string (APPEND description "${marker}\n<${URI}>\n\ta <${CLASS}> .\n")
file (WRITE "${TTL}" "${description}")
