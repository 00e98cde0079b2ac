import QtQuick
import QtQuick.Layouts
import Zub.Common
import Zub.Auth

// The sign-in screen, "/login".
Item {
    id: screen

    LoginController {
        id: controller
        objectName: "controller"
    }

    AuthPage {
        anchors.fill: parent
        controller: controller
        footerText: "Don't have an account?"
        footerLinkText: "Sign up"
        footerRoute: "/signup"

        Text {
            objectName: "waitingNotice"
            Layout.fillWidth: true
            visible: text !== ""
            textFormat: Text.PlainText
            text: controller.waitingNotice
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.textSecondary
        }

        AuthField {
            id: emailField
            objectName: "emailField"
            messageObjectName: "emailMessage"
            placeholderText: "Email"
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            message: controller.emailHint
            onTextChanged: controller.email = text
            onAccepted: controller.submit()
            Component.onCompleted: input.forceActiveFocus()
        }

        AuthField {
            objectName: "passwordField"
            messageObjectName: "passwordMessage"
            placeholderText: "Password"
            echoMode: TextInput.Password
            message: controller.passwordHint
            onTextChanged: controller.password = text
            onAccepted: controller.submit()
        }

        SubmitButton {
            objectName: "submitButton"
            busy: controller.busy
            label: "Sign in"
            busyLabel: "Signing in..."
            onClicked: controller.submit()
        }
    }
}
