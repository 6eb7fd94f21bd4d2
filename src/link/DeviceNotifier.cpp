/*
 * Queues two setControl commands on the control thread each round while a unit is open, then waits
 * out the period.
 */
#include "DeviceNotifier.h"
#include "ThreadStopping.h"

DeviceNotifier::DeviceNotifier (HidControlThread* controlThreadToUse, int periodMsToUse)
    : juce::Thread ("Tamberlyn Usb Notifier Thread"),
      controlThread (controlThreadToUse),
      periodMs (periodMsToUse)
{
    // The pointer is used until the loop ends, so the control thread must outlive this object.
    jassert (controlThread != nullptr);
    startThread();
}

DeviceNotifier::~DeviceNotifier()
{
    ThreadStopping::stopWithoutKilling (*this);
}

void DeviceNotifier::run()
{
    while (! threadShouldExit())
    {
        if (controlThread != nullptr && controlThread->isConnected())
        {
            controlThread->queueCommand ({ CommandKind::setControl, ControlMap::firstNotifierControl, 1.0f, 0, {} });
            controlThread->queueCommand ({ CommandKind::setControl, ControlMap::secondNotifierControl, 1.0f, 0, {} });
        }

        // Unlike a sleep, this returns early on notify().
        wait (periodMs);
    }
}
